// The drive-letter table: its values and defaults, drive types, root folders and drive paths.
#include "platform/drive_letters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry.h"
#include "tests/platform/case_name.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

using std::string_literals::operator""s;

// The optional is dereferenced unchecked, so this helper takes only characters that from_char
// accepts: letter('E') is fine, while letter('1') would read an empty optional.
DriveLetter letter(char c) { return *DriveLetter::from_char(c); }

// A table that this machine's own CD-ROM drives do not change.
class DriveLettersTest : public testing::SysrootFixture {
 protected:
  void SetUp() override {
    // Written before the test body runs, so the value is in place when a test first reads the
    // table.
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "System\\GrelmCD")
                    ->set_dword("DetectCdromDrives", 0));
  }

  // Stores bytes straight in the registry instead of going through assign_drive_letter, which
  // refuses unknown kinds and relative paths. Tests can so set up values that only another writer
  // could have left. The ASSERT inside leaves this helper only, not the test that called it.
  static void set_raw_value(char name, const RegistryValue& value) {
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "System\\GrelmCD\\DriveLetters")
                    ->set_value(std::string(1, name), value));
  }
};

TEST_F(DriveLettersTest, WithoutValuesOnlyTheSystemDriveExists) {
  const DriveLetterTable table = drive_letter_table();
  // Walks the table by index, where A is 0 and so C is 2. The loop covers each slot the table has,
  // so a default for another letter would show up here too.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (DriveLetter::from_index(i).upper() == 'C') {
      EXPECT_EQ(table[i], (DriveLetterEntry{DriveKind::FixedFolder, "/"}));
    } else {
      EXPECT_FALSE(table[i]) << DriveLetter::from_index(i).upper();
    }
  }
  EXPECT_EQ(get_drive_type("C:\\"), DriveType::Fixed);
  // NoRootDir stands for a letter with no value at all. A letter whose value can't be understood
  // gives Unknown instead, as the value cases below show.
  EXPECT_EQ(get_drive_type("D:\\"), DriveType::NoRootDir);
  EXPECT_EQ(root_folder(letter('C')), std::filesystem::path("/"));
  EXPECT_FALSE(root_folder(letter('D')));
}

// One registry value and what it should lead to. A root of nullopt means that root_folder gives no
// folder, which a CD-ROM letter can do while its type is still known.
struct ValueCase {
  const char* name;
  RegistryValue value;
  DriveType type;
  std::optional<std::filesystem::path> root;
};

// Adds the zero byte that ends a registry string, so "fixed:/srv" with its 10 characters is stored
// as 11 bytes. The WithoutTerminator case builds its value by hand to leave that byte out.
RegistryValue text(const std::string& data) { return {kRegString, data + '\0'}; }

class DriveLetterValueTest : public DriveLettersTest,
                             public ::testing::WithParamInterface<ValueCase> {};

TEST_P(DriveLetterValueTest, ValueGivesTypeAndRootFolder) {
  const ValueCase& c = GetParam();
  // E has no default, so both results below can come only from this value.
  set_raw_value('E', c.value);
  EXPECT_EQ(get_drive_type("E:\\"), c.type);
  EXPECT_EQ(root_folder(letter('E')), c.root);
}

// The word before the colon picks the type and the rest is the folder: "remote:/mnt/share" gives
// Remote and "/mnt/share". The "virtual", "cdrom" and "emulated" kinds all count as Cdrom, but the
// last two name a device or an image rather than a folder, so without a mount they have no root.
// An unknown kind, a relative path, a missing kind or a value that isn't a string gives Unknown
// with no root, and not NoRootDir, because the letter is taken.
INSTANTIATE_TEST_SUITE_P(
    Values, DriveLetterValueTest,
    ::testing::Values(
        ValueCase{"Fixed", text("fixed:/srv/data"), DriveType::Fixed, "/srv/data"},
        ValueCase{"Removable", text("removable:/media/stick"), DriveType::Removable,
                  "/media/stick"},
        ValueCase{"Remote", text("remote:/mnt/share"), DriveType::Remote, "/mnt/share"},
        ValueCase{"RamDisk", text("ramdisk:/dev/shm/r"), DriveType::RamDisk, "/dev/shm/r"},
        ValueCase{"Virtual", text("virtual:/run/grelm/E"), DriveType::Cdrom, "/run/grelm/E"},
        ValueCase{"UnmountedPhysical", text("cdrom:/dev/no-such-sr"), DriveType::Cdrom,
                  std::nullopt},
        ValueCase{"Emulated", text("emulated:/discs/a.cue"), DriveType::Cdrom, std::nullopt},
        ValueCase{"WithoutTerminator", {kRegString, "fixed:/srv"}, DriveType::Fixed, "/srv"},
        ValueCase{"UnknownKind", text("tape:/dev/st0"), DriveType::Unknown, std::nullopt},
        ValueCase{"RelativePath", text("fixed:srv"), DriveType::Unknown, std::nullopt},
        ValueCase{"NoKind", text("/srv"), DriveType::Unknown, std::nullopt},
        ValueCase{"NotAString", RegistryValue::dword(3), DriveType::Unknown, std::nullopt}),
    testing::case_name<ValueCase>);

TEST_F(DriveLettersTest, AssignedLettersReadBackAndRemovedOnesAreFree) {
  const DriveLetterEntry data{DriveKind::FixedFolder, "/data with space"};
  ASSERT_TRUE(assign_drive_letter(letter('E'), data));
  EXPECT_EQ(drive_letter_table()[letter('E').index()], data);
  // Checks the stored text itself, so that the format can't change unnoticed while writing and
  // reading still agree. The path goes in unquoted, spaces included. The s suffix keeps the final
  // zero byte in the expected string, which a plain literal would lose in the conversion.
  EXPECT_EQ(
      RegistryKey::open(Hive::LocalMachine, "System\\GrelmCD\\DriveLetters")->query_string("E"),
      "fixed:/data with space\0"s);

  ASSERT_TRUE(remove_drive_letter(letter('E')));
  EXPECT_EQ(get_drive_type("E:\\"), DriveType::NoRootDir);
  // The first removal left nothing to remove, and that is reported as false.
  EXPECT_FALSE(remove_drive_letter(letter('E')));
}

// A stored value takes the place of the built-in entry for C. Removing it brings the default back,
// so C turns Fixed again where E would become NoRootDir.
TEST_F(DriveLettersTest, SystemDriveCanBeConfigured) {
  ASSERT_TRUE(assign_drive_letter(letter('C'), {DriveKind::RemovableFolder, "/media/c"}));
  EXPECT_EQ(get_drive_type("C:\\"), DriveType::Removable);
  ASSERT_TRUE(remove_drive_letter(letter('C')));
  EXPECT_EQ(get_drive_type("C:\\"), DriveType::Fixed);
}

// The first call fails for its relative target and the second for its kind.
TEST_F(DriveLettersTest, OnlyKnownKindsWithAbsoluteTargetsAreAssigned) {
  EXPECT_FALSE(assign_drive_letter(letter('E'), {DriveKind::FixedFolder, "data"}));
  EXPECT_FALSE(assign_drive_letter(letter('E'), {DriveKind::Unrecognised, "/data"}));
  // A refused call must store nothing: a bad value left behind would turn the free letter into one
  // of type Unknown.
  EXPECT_FALSE(drive_letter_table()[letter('E').index()]);
}

struct RootPathCase {
  const char* name;
  std::string path;
  DriveType type;
};

class GetDriveTypeTest : public DriveLettersTest,
                         public ::testing::WithParamInterface<RootPathCase> {};

TEST_P(GetDriveTypeTest, OnlyRootPathsNameADrive) {
  // E is assigned first, so the E rows that expect NoRootDir fail because of the path's form and
  // not because the letter is free.
  ASSERT_TRUE(assign_drive_letter(letter('E'), {DriveKind::FixedFolder, "/data"}));
  EXPECT_EQ(get_drive_type(GetParam().path), GetParam().type);
}

// A root path is one letter of either case and a colon, with at most one slash or backslash after
// it. Anything further, as in "E:\dir", names no drive, even though E itself exists.
INSTANTIATE_TEST_SUITE_P(Paths, GetDriveTypeTest,
                         ::testing::Values(RootPathCase{"Backslash", "E:\\", DriveType::Fixed},
                                           RootPathCase{"LowerCase", "e:\\", DriveType::Fixed},
                                           RootPathCase{"Slash", "E:/", DriveType::Fixed},
                                           RootPathCase{"LetterAndColon", "E:", DriveType::Fixed},
                                           RootPathCase{"Folder", "E:\\dir", DriveType::NoRootDir},
                                           RootPathCase{"Empty", "", DriveType::NoRootDir},
                                           RootPathCase{"Digit", "1:\\", DriveType::NoRootDir},
                                           RootPathCase{"TwoLetters", "EE:\\",
                                                        DriveType::NoRootDir}),
                         testing::case_name<RootPathCase>);

// A resolved value of nullopt means that the path is refused, not that its file is missing.
struct DrivePathCase {
  const char* name;
  std::string path;
  std::optional<std::filesystem::path> resolved;
};

class ResolveDrivePathTest : public DriveLettersTest,
                             public ::testing::WithParamInterface<DrivePathCase> {};

TEST_P(ResolveDrivePathTest, PathsStayUnderTheDrivesRootFolder) {
  // Only E is assigned here. F stays free for the FreeLetter row.
  ASSERT_TRUE(assign_drive_letter(letter('E'), {DriveKind::FixedFolder, "/data"}));
  EXPECT_EQ(resolve_drive_path(GetParam().path), GetParam().resolved);
}

// Dots and separators are worked out within the drive. In "E:\a\..\b" the ".." takes away "a",
// which leaves /data/b. In "E:\..\..\etc\passwd" there is nothing left to take away, so both ".."
// are dropped and the result is /data/etc/passwd, still under the root folder. "E:dir" has no
// separator after the colon and is refused. The ZeroByte row needs the s suffix, or its string
// would end at "E:\a".
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveDrivePathTest,
    ::testing::Values(DrivePathCase{"Root", "E:\\", "/data"},
                      DrivePathCase{"LetterOnly", "E:", "/data"},
                      DrivePathCase{"File", "E:\\dir\\file.txt", "/data/dir/file.txt"},
                      DrivePathCase{"Slashes", "e:/dir/file.txt", "/data/dir/file.txt"},
                      DrivePathCase{"DoubledSeparators", "E:\\\\dir//file", "/data/dir/file"},
                      DrivePathCase{"Dots", "E:\\.\\dir\\.\\file", "/data/dir/file"},
                      DrivePathCase{"DotDotWithin", "E:\\a\\..\\b", "/data/b"},
                      DrivePathCase{"DotDotPastRoot", "E:\\..\\..\\etc\\passwd",
                                    "/data/etc/passwd"},
                      DrivePathCase{"DriveRelative", "E:dir", std::nullopt},
                      DrivePathCase{"FreeLetter", "F:\\dir", std::nullopt},
                      DrivePathCase{"ZeroByte", "E:\\a\0b"s, std::nullopt},
                      DrivePathCase{"NotADrivePath", "/data/dir", std::nullopt}),
    testing::case_name<DrivePathCase>);

// The first mount of a device node in the kernel's table, as a physical disc would be.
std::optional<std::pair<std::string, std::string>> some_device_mount() {
  // If the table can't be opened, the first getline fails, the loop is skipped and the caller gets
  // nullopt, as when no line fits.
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device;
    std::string folder;
    fields >> device >> folder;
    // The kernel writes a space in these fields as \040, so lines with a backslash are passed over
    // rather than decoded. The exists check drops devices that the table lists but that have no
    // node here, as can happen in a container.
    if (device.starts_with("/dev/") && line.find('\\') == std::string::npos &&
        std::filesystem::exists(device)) {
      return std::pair(device, folder);
    }
  }
  return std::nullopt;
}

TEST_F(DriveLettersTest, MountedPhysicalDiscGivesItsMountPoint) {
  const auto mount = some_device_mount();
  // Whether a device is mounted depends on the machine, so its absence skips the test instead of
  // failing it.
  if (!mount) GTEST_SKIP() << "no device node is mounted here";
  ASSERT_TRUE(assign_drive_letter(letter('D'), {DriveKind::PhysicalCdrom, mount->first}));
  EXPECT_EQ(root_folder(letter('D')), std::filesystem::path(mount->second));
}

// The two factories have their own expected results because they differ: from_code takes capitals
// only, while from_char takes both cases and gives the capital.
struct LetterCase {
  const char* name;
  std::int32_t code;
  std::optional<char> from_code;
  std::optional<char> from_char;
};

class DriveLetterTest : public ::testing::TestWithParam<LetterCase> {};

TEST_P(DriveLetterTest, OnlyLettersAreDriveLetters) {
  const LetterCase& c = GetParam();
  // Turns an optional letter into an optional character, so that a refusal and a letter can both
  // be compared with the row directly.
  const auto upper = [](std::optional<DriveLetter> l) {
    return l ? std::optional<char>(l->upper()) : std::nullopt;
  };
  EXPECT_EQ(upper(DriveLetter::from_code(c.code)), c.from_code);
  // Codes beyond 127 go to from_code only. Cast to char, 0x145 would lose its high bits and become
  // 0x45, which is 'E'.
  if (c.code >= 0 && c.code < 128) {
    EXPECT_EQ(upper(DriveLetter::from_char(static_cast<char>(c.code))), c.from_char);
  }
}

// '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so they catch a range that is off by
// one. 0x145 has the low byte of 'E' and must still be refused, so from_code has to look at the
// whole number.
INSTANTIATE_TEST_SUITE_P(
    Letters, DriveLetterTest,
    ::testing::Values(LetterCase{"A", 'A', 'A', 'A'}, LetterCase{"Z", 'Z', 'Z', 'Z'},
                      LetterCase{"LowerE", 'e', std::nullopt, 'E'},
                      LetterCase{"At", '@', std::nullopt, std::nullopt},
                      LetterCase{"Bracket", '[', std::nullopt, std::nullopt},
                      LetterCase{"Zero", 0, std::nullopt, std::nullopt},
                      LetterCase{"HighBitsSet", 0x145, std::nullopt, std::nullopt}),
    testing::case_name<LetterCase>);

TEST(DriveLetterRootPathTest, RootPathIsLetterColonBackslash) {
  EXPECT_EQ(DriveLetter::from_char('f')->root_path(), "F:\\");
  // Indexes count from A as 0, which makes E number 4. The next line checks the way back.
  EXPECT_EQ(DriveLetter::from_index(4).upper(), 'E');
  EXPECT_EQ(DriveLetter::from_code('E')->index(), 4u);
}

}  // namespace
}  // namespace grelm::platform
