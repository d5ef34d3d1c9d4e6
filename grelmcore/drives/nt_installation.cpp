// The kernel driver's file and its service.
#include "facts/registry_names.h"
#include "grelmcore/drives/driver_files.h"
#include "grelmcore/drives/installation.h"
#include "platform/nt_services.h"

namespace grelm::drives {
namespace {

platform::ServiceConfig grelmnt_service() {
  platform::ServiceConfig config;
  config.name = platform::kNtServiceName;
  config.display_name = platform::kNtServiceName;
  config.type = platform::kServiceKernelDriver;
  config.start = platform::kServiceSystemStart;
  config.error_control = platform::kServiceErrorNormal;
  config.image_path = "System32\\DRIVERS\\GRELMNT.SYS";
  config.load_order_group = "SCSI CDROM Class";
  return config;
}

}  // namespace

void set_up_nt_driver(InstallAction action, InstallFailures& failures) {
  if (const auto root = laid_out_system_root(failures)) {
    set_up_driver_file(action, *root, "GRELMNT.SYS", "WINDOWS/SYSTEM32/DRIVERS", failures);
  }
  const platform::ServiceConfig service = grelmnt_service();
  // The driver that runs is played by the host, which no stop control ends: like a driver that
  // cannot be stopped, it stays until the next start, and the new service takes effect then.
  if (platform::service_exists(service.name) && !platform::delete_service(service.name)) {
    failures.push_back("cannot delete the service " + service.name +
                       " from the registry of the system root");
  }
  if (action == InstallAction::Install && !platform::create_service(service)) {
    failures.push_back("cannot create the service " + service.name +
                       " in the registry of the system root");
  }
}

}  // namespace grelm::drives
