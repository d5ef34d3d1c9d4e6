// The kernel driver's file and its service.
#include "grelmcore/drives/driver_files.h"
#include "grelmcore/drives/installation.h"
#include "platform/nt_services.h"

namespace grelm::drives {
namespace {

platform::ServiceConfig grelmnt_service() {
  platform::ServiceConfig config;
  config.name = "GRELMNT";
  config.display_name = "GRELMNT";
  config.type = platform::kServiceKernelDriver;
  config.start = platform::kServiceSystemStart;
  config.error_control = platform::kServiceErrorNormal;
  config.image_path = "System32\\DRIVERS\\GRELMNT.SYS";
  config.load_order_group = "SCSI CDROM Class";
  return config;
}

}  // namespace

void set_up_nt_driver(InstallAction action) {
  set_up_driver_file(action, "GRELMNT.SYS", "WINDOWS/SYSTEM32/DRIVERS");
  const platform::ServiceConfig service = grelmnt_service();
  // The driver that runs is played by the host, which no stop control ends: like a driver that
  // cannot be stopped, it stays until the next start, and the new service takes effect then.
  if (platform::service_exists(service.name)) {
    platform::delete_service(service.name);
  }
  if (action == InstallAction::Install) {
    platform::create_service(service);
  }
}

}  // namespace grelm::drives
