// regedit: imports a REGEDIT4 file into the hives of the system root, as "regedit.exe FILE" and,
// silently, "regedit.exe /s FILE" do on the played machine.
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/registry_import.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: regedit [/s] FILE.reg\n"
    "Imports FILE.reg into the registry of the system root ($GRELM_SYSROOT).\n"
    "  /s   silent: report nothing, only the exit status tells\n";

bool is_silent_switch(std::string_view word) { return word == "/s" || word == "/S"; }

}  // namespace

int main(int argc, char** argv) {
  // "/s" counts as the switch only before a file name: "/s" alone is a file at the root.
  const bool silent = argc == 3 && is_silent_switch(argv[1]);
  if (argc != 2 && !silent) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const char* file = argv[argc - 1];
  const std::optional<grelm::platform::RegeditError> error =
      grelm::platform::import_registry_file(file);
  if (error) {
    if (!silent) {
      if (error->line != 0) {
        std::fprintf(stderr, "regedit: %s, line %zu: %s\n", file, error->line,
                     error->message.c_str());
      } else {
        std::fprintf(stderr, "regedit: %s: %s\n", file, error->message.c_str());
      }
    }
    return kExitFailure;
  }
  if (!silent) {
    std::printf("regedit: imported %s\n", file);
  }
  return kExitOk;
}
