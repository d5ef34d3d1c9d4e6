// Remembered images and refusals as registry values named by their letters.
#include "platform/remembered_images.h"

#include <string_view>

#include "facts/registry_names.h"
#include "platform/registry.h"

namespace grelm::platform {
namespace {

std::string value_name(DriveLetter letter) { return std::string(1, letter.upper()); }

bool store(HiveEdit& edit, std::string_view key_path, DriveLetter letter, std::string text) {
  text.push_back('\0');
  return edit.set_string(key_path, value_name(letter), text);
}

std::optional<std::string> load(std::string_view key_path, DriveLetter letter) {
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, key_path);
  std::optional<std::string> text = key ? key->query_string(value_name(letter)) : std::nullopt;
  if (text && !text->empty() && text->back() == '\0') text->pop_back();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

bool remember_image(HiveEdit& edit, DriveLetter letter, const std::filesystem::path& image) {
  const bool refusal_gone = edit.forget_value(kReinsertRefusalsKey, value_name(letter));
  const bool image_noted = image.empty()
                               ? edit.forget_value(kRememberedImagesKey, value_name(letter))
                               : store(edit, kRememberedImagesKey, letter, image.string());
  return image_noted && refusal_gone;
}

bool remember_image(DriveLetter letter, const std::filesystem::path& image) {
  return edit_hive(Hive::LocalMachine,
                   [&](HiveEdit& edit) { return remember_image(edit, letter, image); });
}

std::optional<std::filesystem::path> remembered_image(DriveLetter letter) {
  const auto text = load(kRememberedImagesKey, letter);
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

bool note_reinsert_refusal(DriveLetter letter, const std::string& reason) {
  return edit_hive(Hive::LocalMachine, [&](HiveEdit& edit) {
    return store(edit, kReinsertRefusalsKey, letter, reason);
  });
}

std::optional<std::string> reinsert_refusal(DriveLetter letter) {
  return load(kReinsertRefusalsKey, letter);
}

}  // namespace grelm::platform
