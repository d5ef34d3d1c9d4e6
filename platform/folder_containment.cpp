// Compares the canonical forms element by element.
#include "platform/folder_containment.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/drive_letters.h"

namespace grelm::platform {

bool lies_inside_folder(const std::string& folder, const std::string& path) {
  std::filesystem::path base = folder;
  if (const auto resolved = resolve_drive_path(folder)) base = *resolved;
  std::error_code error;
  base = std::filesystem::weakly_canonical(base, error);
  const auto target = std::filesystem::weakly_canonical(path, error);
  if (error || !std::filesystem::is_directory(base, error)) return false;
  // A root folder's canonical form ends in an empty element that every path lacks.
  const auto base_end = base.has_filename() ? base.end() : std::prev(base.end());
  const auto [end, _] = std::mismatch(base.begin(), base_end, target.begin(), target.end());
  return end == base_end;
}

}  // namespace grelm::platform
