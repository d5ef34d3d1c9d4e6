// Loading the ASPI module with the dynamic loader.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "cdrom/aspi_module.h"
#include "platform/system_files.h"
#include "platform/system_root.h"

namespace grelm::platform {

std::unique_ptr<AspiModule> AspiModule::load() {
  const std::string name(kAspiModuleName);
  const std::filesystem::path system_copy = system_root() / kWin9xSystemFolder / name;
  // The module's code stays mapped for the life of the process: its own threads may still be on
  // their way out of a completed request when the layer lets go of it.
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
  void* handle = ::dlopen(system_copy.c_str(), kFlags);
  if (handle == nullptr) handle = ::dlopen(name.c_str(), kFlags);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<AspiModule>(new AspiModule(handle));
}

AspiModule::~AspiModule() { ::dlclose(handle_); }

void* AspiModule::entry_point(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace grelm::platform
