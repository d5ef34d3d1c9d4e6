// Reading, checking and applying a registry file.
#include "platform/registry_import.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hive_location.h"
#include "platform/system_root.h"

namespace grelm::platform {
namespace {

constexpr Hive kHives[] = {Hive::LocalMachine, Hive::CurrentUser};

// The position in kHives of the hive that `root` names.
std::optional<std::size_t> hive_index(std::string_view root) {
  for (std::size_t i = 0; i < std::size(kHives); ++i) {
    if (registry_names_equal(root, hive_root_name(kHives[i]))) {
      return i;
    }
  }
  return std::nullopt;
}

RegeditError file_error(std::string message) { return {0, std::move(message)}; }

std::optional<std::string> read_registry_file(const std::filesystem::path& file,
                                              RegeditError& error) {
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(file, size_error);
  if (size_error) {
    error = file_error("cannot read the file: " + size_error.message());
    return std::nullopt;
  }
  if (size > kMaxRegistryFileSize) {
    error = file_error("the file is too large to be a registry file");
    return std::nullopt;
  }
  std::ifstream stream(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    error = file_error("cannot read the file");
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<RegeditError> import_registry_file(const std::filesystem::path& file) {
  RegeditError error;
  const std::optional<std::string> text = read_registry_file(file, error);
  if (!text) {
    return error;
  }
  RegeditParseResult parsed = parse_regedit(*text);
  if (parsed.error) {
    return parsed.error;
  }
  std::vector<const RegeditOperation*> by_hive[std::size(kHives)];
  for (const RegeditOperation& operation : parsed.operations) {
    const std::optional<std::size_t> hive = hive_index(operation.root);
    if (!hive) {
      return RegeditError{operation.line, "keys under " + operation.root + " cannot be imported"};
    }
    by_hive[*hive].push_back(&operation);
  }
  for (std::size_t i = 0; i < std::size(kHives); ++i) {
    const std::vector<const RegeditOperation*>& operations = by_hive[i];
    if (operations.empty()) {
      continue;
    }
    const std::optional<HiveFile> hive_file = writable_hive_file(kHives[i]);
    if (!hive_file) {
      return file_error("cannot prepare the system root " + system_root().string());
    }
    const bool stored = hive_file->update([&operations](RegistryNode& hive_root) {
      for (const RegeditOperation* operation : operations) {
        apply_regedit_operation(hive_root, *operation);
      }
      return true;
    });
    if (!stored) {
      return file_error("cannot write " + hive_file->path().string());
    }
  }
  return std::nullopt;
}

}  // namespace grelm::platform
