// Loading the ASPI module with the dynamic loader.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/aspi_module.h"
#include "platform/system_root.h"

namespace grelm::platform {

// Loads the ASPI module, trying the copy under the system root before the loader's own search by
// bare name, and returns null if both fail. The object owns the handle, so pointers from
// entry_point() must not be used after it is destroyed.
std::unique_ptr<AspiModule> AspiModule::load() {
  const std::string name(kAspiModuleName);
  const std::filesystem::path system_copy = system_root() / "WINDOWS" / "SYSTEM" / name;
  void* handle = ::dlopen(system_copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<AspiModule>(new AspiModule(handle));
}

AspiModule::~AspiModule() { ::dlclose(handle_); }

void* AspiModule::entry_point(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace grelm::platform
