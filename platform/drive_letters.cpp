// The drive-letter table: its registry values, its defaults, and paths under drive roots.
#include "platform/drive_letters.h"

#include <algorithm>
#include <string>
#include <vector>

#include "facts/registry_names.h"
#include "platform/cdrom_devices.h"
#include "platform/drive_mounts.h"
#include "platform/hive_location.h"
#include "platform/registry.h"

namespace grelm::platform {
namespace {

// Builds the table of drive letters from the machine hive and answers questions about drives from
// it. drive_letter_table parses the configured values first, then fills in C and the CD-ROM
// letters where nothing is configured. get_drive_type and root_folder each build the table afresh,
// so a change in the registry shows at the next call. resolve_drive_path splits off the letter,
// cleans up the names after it and joins them to what root_folder returns. assign_drive_letter
// writes the text form that parse_entry reads.
constexpr std::string_view kDetectCdromsValue = "DetectCdromDrives";
constexpr char kSystemDriveLetter = 'C';
constexpr char kFirstCdromLetter = 'D';

struct KindName {
  DriveKind kind;
  std::string_view name;
};

// Read in both directions: parse_entry finds the kind by its name, and kind_name the name by its
// kind. Unrecognised has no row, which is how assign_drive_letter comes to refuse it.
constexpr KindName kKindNames[] = {
    {DriveKind::FixedFolder, "fixed"},    {DriveKind::RemovableFolder, "removable"},
    {DriveKind::RemoteFolder, "remote"},  {DriveKind::RamDiskFolder, "ramdisk"},
    {DriveKind::PhysicalCdrom, "cdrom"},  {DriveKind::EmulatedCdrom, "emulated"},
    {DriveKind::VirtualCdrom, "virtual"},
};

std::optional<RegistryNode> load_machine_hive() {
  const std::optional<HiveFile> hive = current_hive_file(Hive::LocalMachine);
  return hive ? hive->load() : std::nullopt;
}

// The result points into the hive, so the caller's hive must outlive it. Null also stands for no
// hive or a path that does not split.
const RegistryNode* find_key(const std::optional<RegistryNode>& hive, std::string_view path) {
  const std::optional<std::vector<std::string>> names = split_key_path(path);
  return hive && names ? hive->find_path(*names) : nullptr;
}

// A value that cannot be understood gives an Unrecognised entry, not an empty slot, so its letter
// stays taken and gets no default.
DriveLetterEntry parse_entry(const RegistryValue& value) {
  if (value.type != kRegString) {
    return {};
  }
  std::string_view text = value.data;
  if (text.ends_with('\0')) {
    text.remove_suffix(1);
  }
  // The first colon ends the kind, so the path may hold colons of its own: "cdrom:/dev/sr1" splits
  // at 5 into "cdrom" and "/dev/sr1".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return {};
  }
  const std::filesystem::path target(text.substr(colon + 1));
  if (!target.is_absolute()) {
    return {};
  }
  const std::string_view kind_name = text.substr(0, colon);
  for (const KindName& known : kKindNames) {
    if (known.name == kind_name) {
      return {known.kind, target};
    }
  }
  return {};
}

std::string_view kind_name(DriveKind kind) {
  const auto found = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                  [kind](const KindName& known) { return known.kind == kind; });
  return found != std::end(kKindNames) ? found->name : std::string_view();
}

// Keeps a drive that already has a configured letter from getting a second one by default.
bool names_device(const DriveLetterTable& table, const std::filesystem::path& device) {
  return std::any_of(table.begin(), table.end(), [&device](const auto& entry) {
    return entry && entry->kind == DriveKind::PhysicalCdrom && same_device(entry->target, device);
  });
}

void add_default_cdroms(DriveLetterTable& table) {
  std::size_t next = DriveLetter::from_char(kFirstCdromLetter)->index();
  for (const std::filesystem::path& device : cdrom_devices()) {
    if (names_device(table, device)) {
      continue;
    }
    // Starts at 3, for D, and only moves forward past taken letters, including the one just given
    // to the previous drive. With D configured and two unnamed drives, these get E and F.
    while (next < table.size() && table[next]) {
      ++next;
    }
    // Every letter from D to Z is taken, so the remaining drives go without one.
    if (next == table.size()) {
      return;
    }
    table[next] = DriveLetterEntry{DriveKind::PhysicalCdrom, device};
  }
}

// "E:" followed by nothing or a separator; the rest of the path in `rest`.
std::optional<DriveLetter> split_drive_path(std::string_view path, std::string_view& rest) {
  if (path.size() < 2 || path[1] != ':') {
    return std::nullopt;
  }
  rest = path.substr(2);
  // Turns away a path such as "E:dir", where no separator follows the colon.
  if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') {
    return std::nullopt;
  }
  return DriveLetter::from_char(path[0]);
}

DriveType drive_type_of(const std::optional<DriveLetterEntry>& entry) {
  if (!entry) {
    return DriveType::NoRootDir;
  }
  switch (entry->kind) {
    case DriveKind::FixedFolder:
      return DriveType::Fixed;
    case DriveKind::RemovableFolder:
      return DriveType::Removable;
    case DriveKind::RemoteFolder:
      return DriveType::Remote;
    case DriveKind::RamDiskFolder:
      return DriveType::RamDisk;
    case DriveKind::PhysicalCdrom:
    case DriveKind::EmulatedCdrom:
    case DriveKind::VirtualCdrom:
      return DriveType::Cdrom;
    case DriveKind::Unrecognised:
      break;
  }
  return DriveType::Unknown;
}

}  // namespace

DriveLetterTable drive_letter_table() {
  // One load serves both lookups below, so the letters and the settings come from the same state
  // of the hive. Without a hive the defaults still apply.
  const std::optional<RegistryNode> hive = load_machine_hive();
  DriveLetterTable table;
  if (const RegistryNode* letters = find_key(hive, kDriveLettersKey)) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      const RegistryValue* value =
          letters->find_value(std::string(1, DriveLetter::from_index(i).upper()));
      if (value != nullptr) {
        table[i] = parse_entry(*value);
      }
    }
  }
  auto& system_drive = table[DriveLetter::from_char(kSystemDriveLetter)->index()];
  if (!system_drive) {
    system_drive = DriveLetterEntry{DriveKind::FixedFolder, "/"};
  }
  const RegistryNode* settings = find_key(hive, kMachineSettingsKey);
  const RegistryValue* detect = settings ? settings->find_value(kDetectCdromsValue) : nullptr;
  // A missing value counts as switched on.
  if (detect == nullptr || detect->as_dword() != 0u) {
    add_default_cdroms(table);
  }
  return table;
}

DriveType get_drive_type(std::string_view root_path) {
  std::string_view rest;
  const std::optional<DriveLetter> letter = split_drive_path(root_path, rest);
  // After the split, a single remaining character can only be a separator, so "E:" and "E:\" pass
  // while "E:\dir" does not.
  if (!letter || rest.size() > 1) {
    return DriveType::NoRootDir;
  }
  return drive_type_of(drive_letter_table()[letter->index()]);
}

std::optional<std::filesystem::path> root_folder(DriveLetter letter) {
  const std::optional<DriveLetterEntry> entry = drive_letter_table()[letter.index()];
  if (!entry) {
    return std::nullopt;
  }
  switch (entry->kind) {
    case DriveKind::FixedFolder:
    case DriveKind::RemovableFolder:
    case DriveKind::RemoteFolder:
    case DriveKind::RamDiskFolder:
    case DriveKind::VirtualCdrom:
      return entry->target;
    case DriveKind::PhysicalCdrom:
      // A mount of the device itself comes before the one the host published.
      if (auto mounted = mount_point_of(entry->target)) return mounted;
      return published_drive_mount(letter);
    case DriveKind::EmulatedCdrom:
      return published_drive_mount(letter);
    case DriveKind::Unrecognised:
      break;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> resolve_drive_path(std::string_view path) {
  std::string_view rest;
  const std::optional<DriveLetter> letter = split_drive_path(path, rest);
  if (!letter || rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> names;
  // Works on the names alone, without looking at the disk: "E:\a\..\..\b" adds a, drops it,
  // ignores the second ".." at the root and leaves b.
  while (!rest.empty()) {
    const std::size_t separator = rest.find_first_of("\\/");
    const std::string_view name = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    if (name == "..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
  }
  std::optional<std::filesystem::path> resolved = root_folder(*letter);
  if (resolved) {
    // No name holds a slash, so appending one cannot replace the root folder the way an absolute
    // path would.
    for (const std::string_view name : names) {
      *resolved /= name;
    }
  }
  return resolved;
}

bool assign_drive_letter(DriveLetter letter, const DriveLetterEntry& entry) {
  const std::string_view name = kind_name(entry.kind);
  if (name.empty() || !entry.target.is_absolute()) {
    return false;
  }
  const std::optional<RegistryKey> key = RegistryKey::create(Hive::LocalMachine, kDriveLettersKey);
  std::string text = std::string(name) + ':' + entry.target.string();
  // The stored text carries a terminating zero, which parse_entry takes off again.
  text.push_back('\0');
  return key && key->set_string(std::string(1, letter.upper()), text);
}

bool remove_drive_letter(DriveLetter letter) {
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, kDriveLettersKey);
  return key && key->delete_value(std::string(1, letter.upper()));
}

}  // namespace grelm::platform
