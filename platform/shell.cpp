// Shell launches, or notes of them while the shell is off.
#include "platform/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "facts/registry_names.h"
#include "facts/unique_fd.h"
#include "platform/drive_letters.h"
#include "platform/process_launch.h"
#include "platform/registry.h"
#include "platform/system_files.h"

namespace grelm::platform {
namespace {

// Turns requests to open a path, an address or a registry file into program launches. The two open
// functions vet their input and share open_in_handler(), which starts the handler detached; the
// registry import waits for its program instead. The switch is looked up anew for each launch, and
// while it is off note_launch() takes the place of the start and the caller is told of success.
constexpr char kOpenHandler[] = "xdg-open";
constexpr char kRegeditName[] = "regedit";

bool shell_enabled() {
  if (const char* setting = std::getenv("GRELM_SHELL")) {
    const std::string_view value = setting;
    if (value == "off") {
      return false;
    }
    if (value == "on") {
      return true;
    }
  }
  // Any setting other than "on" or "off", an empty one included, falls through to the registry.
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, kMachineSettingsKey);
  // Without the key the shell is on.
  return !key || key->query_dword("ShellEnabled") != 0u;
}

// Keeps separators unambiguous: a tab inside an argument becomes \t, so a real tab in the line
// ends an argument. Backslashes are doubled to tell a typed \t from an escaped tab.
void append_escaped(std::string& line, std::string_view word) {
  for (const char c : word) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      default:
        line += c;
    }
  }
}

void note_launch(std::string_view program, const std::vector<std::string>& arguments) {
  const char* log = std::getenv("GRELM_SHELL_LOG");
  if (log == nullptr || *log == '\0') {
    return;
  }
  std::string line;
  append_escaped(line, program);
  for (const std::string& argument : arguments) {
    line += '\t';
    append_escaped(line, argument);
  }
  line += '\n';
  // O_APPEND puts each write at the file's current end; mode 0600 counts only when the file is
  // created here.
  const UniqueFd file(::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  // One write per line, so lines from several processes never mix.
  if (file.valid()) {
    [[maybe_unused]] const ssize_t written = ::write(file.get(), line.data(), line.size());
  }
}

std::optional<std::filesystem::path> open_target(std::string_view path) {
  // A colon in second place marks a drive path, so a relative file name such as "a:b" is taken for
  // one too.
  if (path.size() >= 2 && path[1] == ':') {
    return resolve_drive_path(path);
  }
  std::error_code error;
  // Absolute, so the handler never takes the path for an option.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error || path.empty() ? std::nullopt : std::optional<std::filesystem::path>(absolute);
}

bool open_in_handler(const std::string& target) {
  const std::vector<std::string> arguments{target};
  if (!shell_enabled()) {
    note_launch(kOpenHandler, arguments);
    return true;
  }
  return start_detached(kOpenHandler, arguments);
}

}  // namespace

bool shell_open(std::string_view path) {
  const std::optional<std::filesystem::path> target = open_target(path);
  if (!target) {
    return false;
  }
  return open_in_handler(target->string());
}

bool shell_open_address(std::string_view address) {
  const bool known_scheme = address.starts_with("http://") || address.starts_with("https://") ||
                            address.starts_with("mailto:");
  // The cast keeps bytes from 0x80 up, negative where char is signed, from comparing as less than
  // a blank.
  const bool plain = std::all_of(address.begin(), address.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && c != '\x7f';
  });
  if (!known_scheme || !plain) {
    return false;
  }
  return open_in_handler(std::string(address));
}

bool shell_import_registry_file(const std::filesystem::path& registry_file) {
  const std::vector<std::string> arguments{"/s", registry_file.string()};
  if (!shell_enabled()) {
    note_launch(kRegeditName, arguments);
    return true;
  }
  const std::filesystem::path regedit = shipped_file(kRegeditName);
  // Empty only without a program folder; when regedit is merely missing, shipped_file() still
  // names a path and the launch has to fail.
  return !regedit.empty() && run_and_wait(regedit, arguments);
}

}  // namespace grelm::platform
