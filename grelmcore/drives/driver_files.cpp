// File copies through a temporary file in the target's folder.
#include "grelmcore/drives/driver_files.h"

#include <string>
#include <system_error>

#include "platform/system_files.h"
#include "platform/system_root.h"

namespace grelm::drives {

// Prepares the system root and installs or removes single driver files in it. Problems are
// appended as readable text to the caller's failure list instead of being thrown, so one failed
// file does not keep the caller from going on to the next. The root passed to set_up_driver_file
// is meant to be the one laid out here.
std::optional<std::filesystem::path> laid_out_system_root(InstallFailures& failures) {
  const std::filesystem::path root = platform::system_root();
  if (root.empty()) {
    failures.push_back("there is no system root: set GRELM_SYSROOT or HOME");
    return std::nullopt;
  }
  if (const std::error_code error = platform::ensure_system_root(root)) {
    failures.push_back("cannot lay out the system root " + root.string() + ": " + error.message());
    return std::nullopt;
  }
  return root;
}

void set_up_driver_file(InstallAction action, const std::filesystem::path& root,
                        std::string_view name, std::string_view system_folder,
                        InstallFailures& failures) {
  const std::filesystem::path target = root / system_folder / name;
  // The error_code overload of remove reports here instead of throwing. It returns false both for
  // a missing file and for a failure, so only a set error tells them apart.
  std::error_code error;
  if (action == InstallAction::Install) {
    const std::filesystem::path source = platform::shipped_file(name);
    error = platform::replace_file(source, target);
    if (error) {
      failures.push_back("cannot copy " + source.string() + " to " + target.string() + ": " +
                         error.message());
    }
  } else if (!std::filesystem::remove(target, error) && error) {
    failures.push_back("cannot remove " + target.string() + ": " + error.message());
  }
}

}  // namespace grelm::drives
