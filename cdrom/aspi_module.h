// The ASPI module, loaded by name as LoadLibrary("WNASPI32.DLL") would: "libwnaspi32.so" from
// the played machine's system folder (<system root>/WINDOWS/SYSTEM), else from the library
// search path. A played Windows 9x has it there; a played NT has none unless put there by hand.
#pragma once

#include <memory>

namespace grelm::platform {

class AspiModule {
 public:
  // Nothing when no module can be loaded.
  static std::unique_ptr<AspiModule> load();
  ~AspiModule();
  AspiModule(const AspiModule&) = delete;
  AspiModule& operator=(const AspiModule&) = delete;

  // GetProcAddress: null when the module has no such entry point.
  void* entry_point(const char* name) const;

 private:
  explicit AspiModule(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace grelm::platform
