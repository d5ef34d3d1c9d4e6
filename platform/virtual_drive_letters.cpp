// Publishing the host's drives in the drive-letter table.
#include "platform/virtual_drive_letters.h"

#include <string>
#include <string_view>

#include "facts/registry_names.h"
#include "platform/drive_letters.h"
#include "platform/registry.h"

namespace grelm::platform {
namespace {

// Keeps two records keyed by the same letter: the drive-letter table and the registry's notes of
// inserted images. free_drive_letters() only looks and reserves nothing; a letter is taken once
// publish_virtual_drive() assigns it. Publishing and unpublishing read the table anew and refuse
// letters held by other kinds of drive, while the image notes are kept without consulting the
// table.
constexpr std::size_t kFirstAssignedIndex = 2;  // C: A and B are the floppy drives' letters

std::string value_name(DriveLetter letter) { return std::string(1, letter.upper()); }

bool is_virtual(const std::optional<DriveLetterEntry>& entry) {
  return entry && entry->kind == DriveKind::VirtualCdrom;
}

}  // namespace

std::vector<DriveLetter> free_drive_letters(std::size_t count) {
  const DriveLetterTable table = drive_letter_table();
  std::vector<DriveLetter> letters;
  // With C and E taken, a count of 2 gives D and F. The result is shorter than asked when the
  // letters run out.
  for (std::size_t i = kFirstAssignedIndex; i < table.size() && letters.size() < count; ++i) {
    if (!table[i]) {
      letters.push_back(DriveLetter::from_index(i));
    }
  }
  return letters;
}

bool publish_virtual_drive(DriveLetter letter, const std::filesystem::path& mount_point) {
  const std::optional<DriveLetterEntry> entry = drive_letter_table()[letter.index()];
  // A letter that is already virtual passes, so publishing it again replaces its mount point.
  if (entry && !is_virtual(entry)) {
    return false;
  }
  return assign_drive_letter(letter, {DriveKind::VirtualCdrom, mount_point});
}

bool unpublish_virtual_drive(DriveLetter letter) {
  if (!is_virtual(drive_letter_table()[letter.index()])) {
    return false;
  }
  note_inserted_image(letter, {});
  return remove_drive_letter(letter);
}

void unpublish_virtual_drives() {
  // The loop walks a snapshot, but each call checks the current table again. It starts at index 0,
  // so a virtual drive at A or B is freed too.
  const DriveLetterTable table = drive_letter_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (is_virtual(table[i])) {
      unpublish_virtual_drive(DriveLetter::from_index(i));
    }
  }
}

bool note_inserted_image(HiveEdit& edit, DriveLetter letter, const std::filesystem::path& image) {
  if (image.empty()) return edit.forget_value(kInsertedImagesKey, value_name(letter));
  std::string text = image.string();
  text.push_back('\0');
  return edit.set_string(kInsertedImagesKey, value_name(letter), text);
}

bool note_inserted_image(DriveLetter letter, const std::filesystem::path& image) {
  return edit_hive(Hive::LocalMachine,
                   [&](HiveEdit& edit) { return note_inserted_image(edit, letter, image); });
}

std::optional<std::filesystem::path> inserted_image(DriveLetter letter) {
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, kInsertedImagesKey);
  std::optional<std::string> text = key ? key->query_string(value_name(letter)) : std::nullopt;
  if (!text || text->empty()) {
    return std::nullopt;
  }
  if (text->back() == '\0') {
    text->pop_back();
  }
  return std::filesystem::path(*text);
}

}  // namespace grelm::platform
