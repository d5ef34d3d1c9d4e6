// What the build makes of the disk: links, cycles, special files, drive roots, single files,
// files that change after the scan, long paths, size limits and the volume identifier.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "facts/byte_order.h"
#include "grelmcore/imaging/isobuilder/build_iso.h"
#include "grelmcore/imaging/isobuilder/folder_scan.h"
#include "grelmcore/imaging/isobuilder/recording_date.h"
#include "grelmcore/imaging/isobuilder/volume_descriptors.h"
#include "iso_test_support.h"
#include "platform/drive_letters.h"

namespace grelm::test {
namespace {

namespace fs = std::filesystem;

iso::RecordingDate date_of(const Bytes& iso, const DirRecord& record) {
  iso::RecordingDate date;
  std::copy_n(iso.begin() + static_cast<std::ptrdiff_t>(record.offset + 18), 7, date.begin());
  return date;
}

// Identifiers come back in the order they have on disk, dot entries included. Comparing the whole
// vector therefore checks the sort order and the absence of other names as well.
std::vector<std::string> names_in(const Bytes& iso, const DirRecord& directory) {
  std::vector<std::string> names;
  for (const DirRecord& r : records_of_directory(iso, directory.extent, directory.data_length)) {
    names.push_back(r.identifier);
  }
  return names;
}

// The stream of a scanned tree, with the caller's changes on disk between scan and write.
template <typename Change>
IsoStream stream_after(iso::IsoTree& tree, const Change& change) {
  // The caller has scanned already, so the tree holds the old sizes and types while write_iso
  // below meets the changed disk.
  change();
  IsoStream s;
  s.built = iso::write_iso(
      tree, nullptr, [&](std::uint32_t total) { s.announced_sectors = total; },
      [&](const std::uint8_t* bytes, std::size_t length) {
        // The bytes are kept for the record checks and the length of each call for the checks on
        // how output is cut into pieces; returning true lets the build go on.
        s.bytes.insert(s.bytes.end(), bytes, bytes + length);
        s.writes.push_back(length);
        return true;
      },
      &s.reason);
  return s;
}

// Gives each test its own scratch folder with an empty source folder in it. dir must stay declared
// before source, because the initializer of source calls it.
class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override { make_folder(source); }
  ScratchDir dir;
  std::string source = dir.file("src");
};

TEST_F(DiskTest, LinksAreFollowedCyclesBecomeEmptyFilesAndSpecialFilesAreLeftOut) {
  make_folder(source + "/real");
  make_file(source + "/real/data", 3000, 5);
  // A relative link target is resolved from the folder that holds the link, so "real" means the
  // sibling made above.
  fs::create_directory_symlink("real", source + "/linked");
  fs::create_symlink("real/data", source + "/data link");
  fs::create_directory_symlink("..", source + "/real/up");  // back to the source: a cycle
  fs::create_symlink("nowhere", source + "/dangling");
  // A link to a device still gets a record, as an empty file, while the fifo and the dangling link
  // below and above get none; the list of names further down fixes both outcomes.
  fs::create_symlink("/dev/null", source + "/device");
  ASSERT_EQ(mkfifo((source + "/fifo").c_str(), 0600), 0);

  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord root = root_record(s.bytes, 16);
  EXPECT_EQ(names_in(s.bytes, root),
            (std::vector<std::string>{std::string(1, '\0'), std::string(1, '\1'), "data link.;1",
                                      "device.;1", "linked", "real"}));
  const DirRecord linked = find_record(s.bytes, root, "linked");
  EXPECT_EQ(linked.flags, 2);
  const DirRecord copy = find_record(s.bytes, linked, "data.;1");
  EXPECT_EQ(Bytes(sector_at(s.bytes, copy.extent), sector_at(s.bytes, copy.extent) + 3000),
            random_bytes(3000, 5));
  // The file reached through the link has an extent of its own: following a link stores the data a
  // second time instead of sharing sectors with the original.
  EXPECT_NE(copy.extent,
            find_record(s.bytes, find_record(s.bytes, root, "real"), "data.;1").extent);
  EXPECT_EQ(find_record(s.bytes, root, "data link.;1").data_length, 3000u);
  EXPECT_EQ(find_record(s.bytes, root, "device.;1").data_length, 0u);
  const DirRecord cycle = find_record(s.bytes, find_record(s.bytes, root, "real"), "up");
  // The link back to the source becomes a plain record without the directory flag (2). If it were
  // followed, the scan would descend through real/up/real/up without end.
  EXPECT_EQ(cycle.flags, 0);
  EXPECT_EQ(cycle.data_length, 0u);
  // The mode starts at byte 4 of the PX entry, after its four-byte header. The mask 0170000 keeps
  // the file type bits, and 0100000 is a regular file, so Rock Ridge agrees with the ISO 9660
  // flags.
  EXPECT_EQ(load_le32(&susp_entry(cycle.system_use, "PX")[4]) & 0170000, 0100000u);
}

// Passing SourceRoot::DriveRoot makes an ordinary folder count as a drive root, so the test can
// check the invented dates and modes without a real drive.
TEST_F(DiskTest, ADriveRootGetsMadeUpDotsAndRootRecordsOfTimeZero) {
  make_file(source + "/file", 10);
  iso::IsoTree tree(std::time(nullptr));
  ASSERT_TRUE(iso::scan_source(tree, source, iso::SourceRoot::DriveRoot));
  const IsoStream s = stream_after(tree, [] {});
  ASSERT_TRUE(s.built) << s.reason;
  // Sectors 16 and 17 hold the primary and the Joliet descriptor; both carry a copy of the root
  // record, and both copies must have the date of time zero.
  for (const std::uint32_t descriptor : {16u, 17u}) {
    EXPECT_EQ(date_of(s.bytes, root_record(s.bytes, descriptor)), iso::recording_date(0));
  }
  const DirRecord root = root_record(s.bytes, 16);
  const auto records = records_of_directory(s.bytes, root.extent, root.data_length);
  // The three records are ".", ".." and the one file.
  ASSERT_EQ(records.size(), 3u);
  const iso::RecordingDate build_date = iso::recording_date(tree.build_time());
  for (int k = 0; k < 2; ++k) {
    // Here all seven date bytes are zero, which is not the same as recording_date(0): that one
    // encodes the start of 1970 and so has a year byte near 70.
    EXPECT_EQ(date_of(s.bytes, records[k]), iso::RecordingDate{});
    const Bytes tf = susp_entry(records[k].system_use, "TF");
    // The 26 bytes are a five-byte header and three dates of seven bytes. The slice from 5 to 12
    // is the first date, which holds the build time although the ISO 9660 date of the same record
    // is zero.
    ASSERT_EQ(tf.size(), 26u);
    EXPECT_EQ(Bytes(tf.begin() + 5, tf.begin() + 12), Bytes(build_date.begin(), build_date.end()));
    // 040555 is a directory that everyone may read and enter but nobody may write.
    EXPECT_EQ(load_le32(&susp_entry(records[k].system_use, "PX")[4]), 040555u);
  }
  EXPECT_EQ(susp_entry(records[0].system_use, "SP").size(), 7u);
  // A source that does not exist makes the scan itself fail, before there is anything to write.
  EXPECT_FALSE(iso::scan_source(tree, dir.file("absent") + "/"));
}

TEST_F(DiskTest, ADriveLetterSourceIsThatDrivesFolder) {
  make_file(source + "/file", 10);
  // The variable points into the scratch folder while the letter is assigned and used, and is
  // removed at the end of the body so that later tests do not inherit it.
  setenv("GRELM_SYSROOT", dir.file("root").c_str(), 1);
  ASSERT_TRUE(platform::assign_drive_letter(*platform::DriveLetter::from_char('Q'),
                                            {platform::DriveKind::FixedFolder, source}));

  iso::IsoTree root_tree(std::time(nullptr));
  // No SourceRoot is passed here: scan_source has to recognise the drive root from the path alone.
  // The root date of time zero checked below shows that it did.
  ASSERT_TRUE(iso::scan_source(root_tree, "Q:\\"));
  const IsoStream whole = stream_after(root_tree, [] {});
  ASSERT_TRUE(whole.built) << whole.reason;
  const DirRecord root = root_record(whole.bytes, 16);
  EXPECT_EQ(records_of_directory(whole.bytes, root.extent, root.data_length).size(), 3u);
  EXPECT_EQ(date_of(whole.bytes, root), iso::recording_date(0)) << "a drive root's dates";
  EXPECT_EQ(find_record(whole.bytes, root, "file.;1").data_length, 10u);

  iso::IsoTree missing(std::time(nullptr));
  // No folder was assigned to this letter, so the scan reports failure instead of giving an empty
  // tree.
  EXPECT_FALSE(iso::scan_source(missing, "R:\\"));
  unsetenv("GRELM_SYSROOT");
}

// A source that is a file yields a root folder with that file in it. The root has no folder on
// disk to take a date from, and its record carries time zero, as for a drive root.
TEST_F(DiskTest, ASingleFileSourceStandsInTheRoot) {
  make_file(source + "/only.bin", 5000, 9);
  const IsoStream s = build_stream(source + "/only.bin");
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord root = root_record(s.bytes, 16);
  const DirRecord only = find_record(s.bytes, root, "only.bin;1");
  EXPECT_EQ(Bytes(sector_at(s.bytes, only.extent), sector_at(s.bytes, only.extent) + 5000),
            random_bytes(5000, 9));
  EXPECT_EQ(date_of(s.bytes, root), iso::recording_date(0));
}

TEST_F(DiskTest, AFileThatGrowsAfterTheScanKeepsItsScannedLength) {
  make_file(source + "/grows", 3000, 1);
  iso::IsoTree tree(std::time(nullptr));
  ASSERT_TRUE(iso::scan_source(tree, source));
  // The new content uses the same seed, so its first 3,000 bytes must equal those of the old
  // content. The comparison below therefore tests the length and the filling, not which version
  // was read.
  const IsoStream s = stream_after(tree, [&] { make_file(source + "/grows", 9000, 1); });
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord grows = find_record(s.bytes, root_record(s.bytes, 16), "grows.;1");
  EXPECT_EQ(grows.data_length, 3000u);
  Bytes grown = random_bytes(3000, 1);
  // 3,000 bytes take two sectors. The 1,096 bytes left over must be zeros; data from the grown
  // file there would mean that the write ran past the scanned length.
  grown.resize(4096, 0);
  EXPECT_EQ(Bytes(sector_at(s.bytes, grows.extent), sector_at(s.bytes, grows.extent) + 4096),
            grown);
}

// One way for a file to go bad between scan and write, with the exact message the build must give
// for it.
struct ChangeCase {
  const char* name;
  std::function<void(const std::string& file)> change;
  std::string reason;  // "@" stands for the file's path
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// DiskTest derives from the plain Test class, so the parameter has to come in through
// WithParamInterface.
class UnreadableFileTest : public DiskTest, public ::testing::WithParamInterface<ChangeCase> {};

// Zeros in place of bytes that cannot be read would make a wrong copy that looks whole.
TEST_P(UnreadableFileTest, FailsTheBuildNamingTheFileAndTheReason) {
  // This file sorts ahead of "changes", so the file that fails is not the first one in the folder,
  // and the message has to name the right one.
  make_file(source + "/a-first", 70000, 4);
  const std::string file = source + "/changes";
  make_file(file, 5000, 2);
  iso::IsoTree tree(std::time(nullptr));
  ASSERT_TRUE(iso::scan_source(tree, source));
  const IsoStream s = stream_after(tree, [&] { GetParam().change(file); });
  EXPECT_FALSE(s.built);
  std::string reason = GetParam().reason;
  // Replaces the first "@" alone, so a reason must contain exactly one. With none, find returns
  // npos and replace throws std::out_of_range.
  reason.replace(reason.find('@'), 1, file);
  EXPECT_EQ(s.reason, reason);
}

// The three cases reach different checks: opening fails, opening meets something that is not a
// regular file, and reading ends early, here after 1,000 of 5,000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Changes, UnreadableFileTest,
    ::testing::Values(ChangeCase{"Vanishes", [](const std::string& f) { fs::remove(f); },
                                 "cannot open @: No such file or directory"},
                      ChangeCase{"BecomesAFolder",
                                 [](const std::string& f) {
                                   // The file has to go first, because a directory cannot be
                                   // created at a path that a file still occupies.
                                   fs::remove(f);
                                   fs::create_directory(f);
                                 },
                                 "cannot open @: not a regular file"},
                      ChangeCase{"Shrinks", [](const std::string& f) { fs::resize_file(f, 1000); },
                                 "@ ended after 1000 of its 5000 bytes while the image was made"}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return std::string(row.param.name); });

TEST_F(DiskTest, ANameWhosePathIsTooLongIsLeftOutAndTheRestStays) {
  std::string deep = source;
  // Each level adds a slash and 200 letters. Stopping at 982 characters leaves at least 40 for the
  // file name, enough for its identifier to be cut to 30. A source of 50 characters grows to 251,
  // 452, 653 and 854, and then stops because 1,055 is too long.
  while (deep.size() + 201 <= 1022 - 40) {
    deep += "/" + std::string(200, 'p');
    make_folder(deep);
  }
  // A whole path and its terminator fit 1,024 bytes at most.
  const std::size_t longest = 1023 - deep.size() - 1;
  // With deep at 854 characters, longest is 168: 854 + 1 + 168 = 1,023, and the terminator makes
  // 1,024. The name of "n" is one character longer and must be dropped, while "k" and "short"
  // beside it stay.
  make_file(deep + "/short", 1);
  make_file(deep + "/" + std::string(longest + 1, 'n'), 2);
  make_file(deep + "/" + std::string(longest, 'k'), 3);
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  DirRecord d = root_record(s.bytes, 16);
  // Goes down one folder per 201 characters of path. Directory identifiers are cut to 31
  // characters and have no version, so each level is found under 31 letters "p".
  for (std::size_t at = source.size(); at < deep.size(); at += 201) {
    d = find_record(s.bytes, d, std::string(31, 'p'));
  }
  EXPECT_EQ(names_in(s.bytes, d),
            (std::vector<std::string>{std::string(1, '\0'), std::string(1, '\1'),
                                      std::string(30, 'k') + ".;1", "short.;1"}));
}

TEST_F(DiskTest, SizeLimitsFailBeforeAnythingIsWritten) {
  const std::uint64_t four_gib = std::uint64_t{1} << 32;
  struct Case {
    std::uint64_t size;
    const char* reason;
  };
  // The first size no longer fits a 32-bit length. The second does, but rounds up to 4 GiB / 2,048
  // = 2,097,152 sectors for the data alone, before any sector for descriptors and directories is
  // counted.
  const Case failing[] = {{four_gib, "4 GiB"}, {four_gib - 1, "2,097,152"}};
  for (const Case& c : failing) {
    make_file(source + "/big", 0);
    // Extending an empty file sets its length without writing data, which on file systems with
    // sparse files takes almost no space.
    fs::resize_file(source + "/big", c.size);
    const IsoStream s = build_stream(source);
    EXPECT_FALSE(s.built);
    EXPECT_NE(s.reason.find(c.reason), std::string::npos) << s.reason;
    // Both limits must be found during layout: neither the total nor a single byte may have
    // reached the caller.
    EXPECT_TRUE(s.writes.empty());
    EXPECT_EQ(s.announced_sectors, 0u);
  }
}

TEST_F(DiskTest, FilesFrom2GiBUpAreStoredWithUnsignedSizes) {
  make_file(source + "/large", 0);
  // One byte more than 2^31 is beyond a signed 32-bit length and also needs one sector more than
  // an even 2 GiB.
  const std::uint64_t size = (std::uint64_t{1} << 31) + 1;
  fs::resize_file(source + "/large", size);
  Bytes metadata;
  std::uint32_t total = 0;
  const bool built = iso::build_iso(
      source.c_str(), nullptr, [&](std::uint32_t t) { total = t; },
      [&](const std::uint8_t* bytes, std::size_t length) {
        metadata.insert(metadata.end(), bytes, bytes + length);
        // Descriptors, tables and directories arrive in writes of one sector, while this file's
        // data starts with a larger piece. Refusing that piece ends the build with the metadata
        // complete and without 2 GiB of zeros in memory.
        return length == kIsoSector;  // stop at the first piece of file data
      });
  EXPECT_FALSE(built);
  const DirRecord large = find_record(metadata, root_record(metadata, 16), "large.;1");
  EXPECT_EQ(large.data_length, size);
  // 2^31 bytes are 1,048,576 sectors, and the last byte takes one more. The file is the last thing
  // in the image, so its end is also the announced total.
  EXPECT_EQ(total, large.extent + 1'048'577);
}

// The names differ in their 65th character, which Joliet cuts off. On the ISO 9660 side such twins
// are renamed; for Joliet the build gives up with a reason.
TEST_F(DiskTest, JolietNamesEqualInTheirFirst64CharactersFailTheBuild) {
  make_file(source + "/" + std::string(64, 'x') + "1", 1);
  make_file(source + "/" + std::string(64, 'x') + "2", 1);
  const IsoStream s = build_stream(source);
  EXPECT_FALSE(s.built);
  EXPECT_NE(s.reason.find("first 64 characters"), std::string::npos) << s.reason;
}

TEST_F(DiskTest, TheWriteFunctionStopsTheBuild) {
  make_file(source + "/data", 100'000);
  std::size_t calls = 0;
  // The function refuses its fifth call. A count of exactly five shows that the build stops at
  // once and does not call again after a refusal.
  EXPECT_FALSE(iso::build_iso(
      source.c_str(), nullptr, [](std::uint32_t) {},
      [&](const std::uint8_t*, std::size_t) { return ++calls < 5; }));
  EXPECT_EQ(calls, 5u);
}

// The last case has 31 ASCII bytes and a two-byte character, 33 in all. Cutting at 32 would leave
// half a character, so the whole character goes and 31 bytes remain.
TEST(VolumeIdentifier, DefaultsToCdromAndKeepsAtMost32Bytes) {
  const std::pair<const char*, std::string> cases[] = {
      {nullptr, "CDROM"},
      {"", "CDROM"},
      {"My Disc", "My Disc"},
      {"Video CD", "Video CD"},
      {"0123456789abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghijklmnopqrstuv"},
      {"0123456789abcdefghijklmnopqrstu\xC3\xA9", "0123456789abcdefghijklmnopqrstu"},
  };
  for (const auto& [requested, id] : cases) EXPECT_EQ(iso::volume_identifier(requested), id);
}

}  // namespace
}  // namespace grelm::test
