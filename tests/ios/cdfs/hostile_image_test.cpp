// Hand-built images whose descriptors, records and system use entries lie: mounting refuses
// garbage plainly, bad parts are skipped, loops end, and nothing is read outside the volume.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>

#include "ios/cdfs/cd_volume.h"
#include "ios/cdfs/susp.h"
#include "tests/ios/cdfs/image_builder.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/ios/cdfs/xorriso_image.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using platform::testing::case_name;
using namespace testing;  // the image builder's vocabulary

// Builds small disc images in memory, mounts them with CdVolume and checks the status, the names
// listed and the bytes read. Many tests start from image_with_root() and then write over or add to
// its sectors; the others lay out their own. mount() and names_in() do the steps the tests share,
// and the node ids that lookup() and list() give lead on into subdirectories. MemorySource counts
// its reads, which lets the tests of endless chains limit the work done.
constexpr std::uint32_t kSectors = 64;
// The constants from here on are sector numbers. The root lies behind the start of the descriptor
// set, which is at sector 16.
constexpr std::uint32_t kRoot = 18;
constexpr std::uint32_t kSub = 20;    // a subdirectory
constexpr std::uint32_t kMoved = 22;  // a directory relocated into "moved"
constexpr std::uint32_t kMovedHolder = 24;
constexpr std::uint32_t kContinuation = 30;
// Files point here. Tests also use this sector as a place inside the volume that holds no
// directory records.
constexpr std::uint32_t kData = 40;

// An image whose root holds `children`, announcing Rock Ridge unless told not to.
ImageBuilder image_with_root(const std::vector<Record>& children, bool rock_ridge = true,
                             std::uint32_t root_length = 2048) {
  ImageBuilder image(kSectors);
  image.descriptors(kRoot, root_length);
  // The root's record for itself comes first and carries the entries that announce Rock Ridge,
  // because a reader looks for the announcement there. Without them the children's NM entries have
  // no announcement to stand on.
  std::vector<Record> records = {
      self_record(kRoot, root_length, rock_ridge ? rock_ridge_root_entries() : Bytes{}),
      parent_record(kRoot, root_length)};
  records.insert(records.end(), children.begin(), children.end());
  image.directory(kRoot, records);
  return image;
}

std::unique_ptr<CdVolume> mount(MemorySource& source) {
  MountResult mounted = CdVolume::mount(source);
  // Does not end the test by itself, so callers must check the pointer before they use it.
  EXPECT_EQ(mounted.status, MountStatus::kMounted);
  // The volume is a member of a local and would not be moved on its own, and a unique_ptr cannot
  // be copied.
  return std::move(mounted.volume);
}

std::vector<std::string> names_in(const CdVolume& volume, NodeId directory) {
  Listing listing;
  EXPECT_EQ(volume.list(directory, listing), Status::kOk);
  std::vector<std::string> names;
  // A failed listing may leave nothing to go through; the test then fails by the check above
  // instead of crashing.
  if (listing) {
    for (const Entry& entry : *listing) names.push_back(entry.name);
  }
  return names;
}

// ---- Mounting ----

struct MountCase {
  std::string name;
  // A function, not the bytes: the image is built when its test runs and not while the tests are
  // being registered.
  std::function<Bytes()> image;
  // Whether the source can tell how large the medium is.
  bool knows_size;
  MountStatus expected;
};

void PrintTo(const MountCase& row, std::ostream* out) { *out << row.name; }

class MountOutcomeTest : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountOutcomeTest, MountsOrSaysWhyNot) {
  MemorySource source(GetParam().image(), GetParam().knows_size);
  const MountResult mounted = CdVolume::mount(source);
  EXPECT_EQ(mounted.status, GetParam().expected);
  // A volume must come with success and with no other status.
  EXPECT_EQ(mounted.volume != nullptr, GetParam().expected == MountStatus::kMounted);
}

Bytes with_block_size(std::uint16_t size) {
  ImageBuilder image = image_with_root({});
  // Writes the descriptors again with another block size. The root's block number stays 18, so its
  // byte position moves with the size.
  image.descriptors(kRoot, 2048, size);
  return image.image();
}

// Ten sectors end at byte 20,480, before the descriptor set at byte 32,768. When the size is known
// this is plainly no CD file system; when it is not, the read itself fails and the result is an
// I/O error. In the 512-byte case the root is looked for at byte 9216, while its records lie at
// 36,864.
INSTANTIATE_TEST_SUITE_P(
    Images, MountOutcomeTest,
    ::testing::Values(MountCase{"minimal", [] { return image_with_root({}).image(); }, true,
                                MountStatus::kMounted},
                      MountCase{"zeros", [] { return Bytes(kSectors * 2048, 0); }, true,
                                MountStatus::kNotCdFileSystem},
                      MountCase{"noise", [] { return pattern(kSectors * 2048, 1); }, true,
                                MountStatus::kNotCdFileSystem},
                      MountCase{"shorter_than_the_system_area", [] { return Bytes(10 * 2048, 0); },
                                true, MountStatus::kNotCdFileSystem},
                      MountCase{"short_medium_of_unknown_size", [] { return Bytes(10 * 2048, 0); },
                                false, MountStatus::kIoError},
                      MountCase{"block_size_1000", [] { return with_block_size(1000); }, true,
                                MountStatus::kNotCdFileSystem},
                      MountCase{
                          "block_size_512", [] { return with_block_size(512); }, true,
                          MountStatus::kNotCdFileSystem},  // the root then lies at byte 18 * 512
                      MountCase{"root_outside_the_volume",
                                [] {
                                  ImageBuilder image = image_with_root({});
                                  // Moves the root far beyond the image's 64 sectors.
                                  image.descriptors(5000, 2048);
                                  return image.image();
                                },
                                true, MountStatus::kNotCdFileSystem},
                      MountCase{"root_without_records",
                                [] {
                                  ImageBuilder image = image_with_root({});
                                  // The root's extent now lies inside the volume, but the sector
                                  // holds neither a record for the directory itself nor one for
                                  // its parent.
                                  image.descriptors(kData, 2048);
                                  return image.image();
                                },
                                true, MountStatus::kNotCdFileSystem}),
    case_name<MountCase>);

TEST(DescriptorSet, EndlessSetIsReadOnlyAsFarAsTheBound) {
  ImageBuilder image(200);
  Bytes supplementary(2048, 0);
  // Type 2 is a supplementary descriptor. With no primary descriptor and no terminator, the set
  // seems to go on through sectors 16 to 199, 184 of them.
  supplementary[0] = 2;
  std::copy_n("CD001", 5, supplementary.begin() + 1);
  for (std::uint32_t lba = 16; lba < 200; ++lba)
    image.put(std::uint64_t{lba} * 2048, supplementary);
  MemorySource source(image.image());
  EXPECT_EQ(CdVolume::mount(source).status, MountStatus::kNotCdFileSystem);
  // Well below the 184 sectors filled, so the mount must have given up before the end of the
  // image.
  EXPECT_LE(source.reads(), 64u);
}

// ---- Records ----

struct ListingCase {
  std::string name;
  std::function<Bytes()> image;
  std::vector<std::string> expected;
};

void PrintTo(const ListingCase& row, std::ostream* out) { *out << row.name; }

class RootListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(RootListingTest, ShowsWhatCanBeTrusted) {
  MemorySource source(GetParam().image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  EXPECT_EQ(names_in(*volume, kRootNode), GetParam().expected);
}

// The plain identifier and the Rock Ridge name differ, so a listing shows which of them was used.
Record named(std::string_view iso, std::string_view rock_ridge, std::uint32_t extent = kData) {
  return file_record(iso, extent, 10, nm_entry(rock_ridge));
}

// A damaged record in the last bytes of the root's first sector, "GOOD" at the start of the next.
Bytes broken_record(const std::function<void(Bytes&)>& damage) {
  // The root spans two sectors and has no Rock Ridge, so the plain identifiers are what is listed.
  ImageBuilder image = image_with_root({}, false, 4096);
  Bytes bad = record_bytes(file_record("BAD", kData, 10));
  // The damage is done to the encoded bytes, as the lengths are computed while encoding.
  damage(bad);
  // The record's last byte is the last of the sector, so a larger length byte reaches beyond the
  // sector.
  image.put(kRoot * 2048 + 2048 - bad.size(), bad);
  // A directory record may not cross a sector boundary, so a reader can start afresh here whatever
  // the sector before held.
  image.put((kRoot + 1) * 2048, record_bytes(file_record("GOOD", kData, 10)));
  return image.image();
}

// In a record, byte 0 is its length and byte 32 the length of the identifier. The identifier
// starts at byte 33, so a record length of 20 does not even cover the fixed fields.
INSTANTIATE_TEST_SUITE_P(
    Records, RootListingTest,
    ::testing::Values(
        ListingCase{"rock_ridge_names",
                    [] { return image_with_root({named("A.TXT;1", "a.txt")}).image(); },
                    {"a.txt"}},
        ListingCase{"plain_names_without_rock_ridge",
                    [] {
                      return image_with_root({file_record("A.TXT;1", kData, 1),
                                              file_record("NOEXT.;1", kData, 1),
                                              directory_record("DIR.X", kSub, 2048)},
                                             false)
                          .image();
                    },
                    {"A.TXT", "NOEXT", "DIR.X"}},
        ListingCase{"identifier_longer_than_its_record",
                    [] { return broken_record([](Bytes& r) { r[32] = 200; }); },
                    {"GOOD"}},
        ListingCase{"record_longer_than_its_sector",
                    [] { return broken_record([](Bytes& r) { r[0] = 255; }); },
                    {"GOOD"}},
        ListingCase{"record_shorter_than_its_header",
                    [] { return broken_record([](Bytes& r) { r[0] = 20; }); },
                    {"GOOD"}},
        ListingCase{"empty_identifier",
                    [] { return broken_record([](Bytes& r) { r[32] = 0; }); },
                    {"GOOD"}},
        ListingCase{"duplicate_names",
                    [] {
                      // Two different files claim one name. It may be listed once, as a directory
                      // cannot hold it twice.
                      return image_with_root(
                                 {named("A;1", "same"), named("B;1", "same", kData + 1)})
                          .image();
                    },
                    {"same"}},
        ListingCase{"unusable_rock_ridge_names_fall_back",
                    [] {
                      // A slash, a parent reference and an NM entry with flag 0x02, which stands
                      // for the current directory and has no text, cannot serve as names. Each
                      // file then takes its plain identifier without the version.
                      return image_with_root({named("SLASH;1", "a/b"), named("DOTS;1", ".."),
                                              file_record("CUR;1", kData, 1, nm_entry("", 0x02))})
                          .image();
                    },
                    {"SLASH", "DOTS", "CUR"}},
        ListingCase{"unusable_plain_names_are_left_out",
                    [] {
                      // There is no second name to fall back to here, so the records with a slash
                      // or a NUL are dropped and the one after them still shows. The string_view
                      // needs its length to keep the NUL.
                      return image_with_root({file_record("A/B", kData, 1),
                                              file_record(std::string_view("N\0L", 3), kData, 1),
                                              file_record("OK", kData, 1)},
                                             false)
                          .image();
                    },
                    {"OK"}},
        ListingCase{
            "associated_files_are_left_out",
            [] {
              Record associated = file_record("A;1", kData, 1);
              // Flag 0x04 marks an associated file, which shares its identifier with the main file
              // that follows.
              associated.flags = 0x04;
              return image_with_root({associated, file_record("A;1", kData, 1)}, false).image();
            },
            {"A"}},
        ListingCase{"continuation_outside_the_volume",
                    [] {
                      // The NM entry comes before the CE entry that points to sector 99999. What
                      // was read before the bad pointer stays valid, so the name is still used.
                      return image_with_root(
                                 {file_record("FAR;1", kData, 1,
                                              join({nm_entry("near"), ce_entry(99999, 0, 100)}))})
                          .image();
                    },
                    {"near"}},
        ListingCase{"name_longer_than_255_bytes_falls_back",
                    [] {
                      // The name comes in two pieces because a record's length is a single byte
                      // and cannot hold 280 characters. Flag 0x01 says that the name goes on in
                      // the next NM entry, here in the continuation area. 180 + 100 bytes exceed
                      // the limit of 255, so the plain identifier is used, not a shortened name.
                      ImageBuilder image =
                          image_with_root({file_record("LONG;1", kData, 1,
                                                       join({nm_entry(std::string(180, 'x'), 0x01),
                                                             ce_entry(kContinuation, 0, 110)}))});
                      image.put(kContinuation * 2048, nm_entry(std::string(100, 'y')));
                      return image.image();
                    },
                    {"LONG"}},
        ListingCase{"system_use_entry_longer_than_its_area",
                    [] {
                      Bytes entries = nm_entry("cut");
                      // Byte 2 is the entry's length. The entry has 8 bytes but now claims 60,
                      // more than its area holds, so it is ignored and the plain identifier is
                      // listed.
                      entries[2] = 60;
                      return image_with_root({file_record("CUT;1", kData, 1, entries)}).image();
                    },
                    {"CUT"}},
        ListingCase{"skipped_bytes_before_each_system_use_area",
                    [] {
                      // Laid out by hand, as the root needs an SP entry of its own. Its value 4
                      // tells the reader to skip 4 bytes at the start of the other system use
                      // areas, so the file's NM entry is found behind the bytes X, A, 0, 0.
                      ImageBuilder image(kSectors);
                      image.descriptors(kRoot, 2048);
                      image.directory(
                          kRoot,
                          {self_record(kRoot, 2048, join({sp_entry(4), er_entry("RRIP_1991A")})),
                           parent_record(kRoot, 2048),
                           file_record("S;1", kData, 1,
                                       join({{'X', 'A', 0, 0}, nm_entry("skipped")}))});
                      return image.image();
                    },
                    {"skipped"}}),
    case_name<ListingCase>);

TEST(ContinuationAreas, LoopingChainEnds) {
  // The area holds a piece of the name and then continues in itself again.
  constexpr std::uint32_t kAreaSize = 7 + 28;  // the NM entry below, then the CE entry
  // The CE entry gives the length of the area it is itself part of, so that size has to be known
  // beforehand; the check below confirms it.
  const Bytes area = join({nm_entry("ab", 0x01), ce_entry(kContinuation, 0, kAreaSize)});
  ASSERT_EQ(area.size(), kAreaSize);
  ImageBuilder image =
      image_with_root({file_record("LOOP;1", kData, 1, ce_entry(kContinuation, 0, kAreaSize))});
  // The file's record has a CE entry but no NM entry, so the whole name comes from this area.
  image.put(kContinuation * 2048, area);
  MemorySource source(image.image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  const std::vector<std::string> names = names_in(*volume, kRootNode);
  ASSERT_EQ(names.size(), 1u);
  // Each pass through the area adds the two letters "ab", so the length tells how many passes were
  // made: as many as the limit allows. The name is kept although its last piece still promises
  // more.
  EXPECT_EQ(names[0].size(), 2 * kMaxContinuations);
  EXPECT_EQ(names[0].find_first_not_of("ab"), std::string::npos);
  // Following the chain must not cost a great number of reads either.
  EXPECT_LT(source.reads(), 40u);
}

TEST(ContinuationAreas, RootAnnouncementMayLieInALoopingChain) {
  ImageBuilder image(kSectors);
  image.descriptors(kRoot, 2048);
  // The root's record holds just the SP entry and a pointer; the ER entry that names Rock Ridge is
  // found in the continuation area. That area points to itself, so the reader must both follow the
  // chain and keep what it found once it stops.
  image.directory(kRoot,
                  {self_record(kRoot, 2048, join({sp_entry(), ce_entry(kContinuation, 0, 60)})),
                   parent_record(kRoot, 2048), named("A;1", "rock ridge name")});
  image.put(kContinuation * 2048, join({er_entry("RRIP_1991A"), ce_entry(kContinuation, 0, 60)}));
  MemorySource source(image.image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->names(), NameSource::kRockRidge);
  EXPECT_EQ(names_in(*volume, kRootNode), std::vector<std::string>{"rock ridge name"});
}

// ---- Extents ----

TEST(Extents, DirectoryOutsideTheVolumeIsEmpty) {
  // "far" starts beyond the 64 sectors. "huge" starts inside them, but its length runs past the
  // end. Both still appear in the root and are empty when listed; names_in() also checks that
  // listing them is no error.
  MemorySource source(
      image_with_root({directory_record("FAR", 100000, 2048, nm_entry("far")),
                       directory_record("HUGE", kSub, 0xFFFFFFFF, nm_entry("huge"))})
          .image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  Attributes far;
  ASSERT_EQ(volume->lookup(kRootNode, "far", far), Status::kOk);
  EXPECT_EQ(far.type, NodeType::kDirectory);
  EXPECT_TRUE(names_in(*volume, far.id).empty());
  Attributes huge;
  ASSERT_EQ(volume->lookup(kRootNode, "huge", huge), Status::kOk);
  EXPECT_TRUE(names_in(*volume, huge.id).empty());
}

TEST(Extents, FileOutsideTheVolumeFailsToRead) {
  // The file starts in the last sector, so just the first 2048 of its 4096 bytes lie inside the
  // volume.
  MemorySource source(
      image_with_root({file_record("FAR;1", kSectors - 1, 4096, nm_entry("far"))}).image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  Attributes far;
  ASSERT_EQ(volume->lookup(kRootNode, "far", far), Status::kOk);
  // The size is given as recorded, not cut to what can be read.
  EXPECT_EQ(far.size, 4096u);
  std::vector<std::uint8_t> out(4096);
  std::size_t done = 0;
  // A read that reaches outside fails as a whole, while the next one, which ends at the volume's
  // last byte, succeeds.
  EXPECT_EQ(volume->read(far.id, 0, out, done), Status::kIoError);
  EXPECT_EQ(volume->read(far.id, 0, std::span(out).first(2048), done), Status::kOk);
  EXPECT_EQ(done, 2048u);
}

TEST(Extents, MultiExtentFileIsOneFile) {
  ImageBuilder image = image_with_root({});
  Record first = file_record("BIG.BIN;1", kData, 3000, nm_entry("big.bin"));
  // This flag says that the next record goes on with the same file.
  first.flags = kNotFinalFlag;
  // The last part has the flag clear and no NM entry, so the file's name has to come from the
  // first record. Its extent does not follow on the first: 3000 bytes take sectors 40 and 41, and
  // this one is at 45.
  Record second = file_record("BIG.BIN;1", kData + 5, 1000);
  // Replaces the empty root written above, as the records need their order and flags set by hand.
  image.directory(kRoot,
                  {self_record(kRoot, 2048, rock_ridge_root_entries()), parent_record(kRoot, 2048),
                   first, second, file_record("NEXT;1", kData, 1, nm_entry("next"))});
  const Bytes a = pattern(3000, 1);
  const Bytes b = pattern(1000, 2);
  image.put(kData * 2048, a);
  image.put((kData + 5) * 2048, b);
  MemorySource source(image.image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  EXPECT_EQ(names_in(*volume, kRootNode), (std::vector<std::string>{"big.bin", "next"}));
  Attributes big;
  ASSERT_EQ(volume->lookup(kRootNode, "big.bin", big), Status::kOk);
  ASSERT_EQ(big.size, 4000u);
  std::vector<std::uint8_t> out(4000);
  std::size_t done = 0;
  ASSERT_EQ(volume->read(big.id, 0, out, done), Status::kOk);
  ASSERT_EQ(done, 4000u);
  EXPECT_EQ(out, join({a, b}));
  // Crosses from one extent into the other: 10 bytes up to offset 3000 and 10 from the start of
  // the second.
  ASSERT_EQ(volume->read(big.id, 2990, std::span(out).first(20), done), Status::kOk);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, a.begin() + 2990));
  EXPECT_TRUE(std::equal(out.begin() + 10, out.begin() + 20, b.begin()));
}

// ---- Attributes ----

TEST(Attributes, RockRidgePermissionsKeepTheirTypeFromTheRecord) {
  // The PX entry claims a block device, but the directory record describes a file. The permissions
  // 0640 are taken over and the type is not. The TF entry's flags announce a modification time,
  // which takes 7 bytes, but two follow.
  MemorySource source(
      image_with_root(
          {file_record("DEV;1", kData, 0, join({nm_entry("dev"), px_entry(S_IFBLK | 0640, 1)})),
           file_record("TF;1", kData, 0, join({nm_entry("tf"), susp_entry("TF", {0x02, 1, 2})}))})
          .image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  Attributes dev;
  ASSERT_EQ(volume->lookup(kRootNode, "dev", dev), Status::kOk);
  EXPECT_EQ(dev.mode, S_IFREG | 0640u);
  Attributes tf;
  ASSERT_EQ(volume->lookup(kRootNode, "tf", tf), Status::kOk);
  EXPECT_EQ(tf.modified.seconds, kBillenniumSeconds);  // the record's date, as TF is cut short
}

// ---- Relocation ----

// "a" holds a relocation link to `target`; "moved" holds the relocated directory "b" (at kMoved,
// holding "inside"), marked as relocated.
Bytes relocation_image(std::uint32_t target) {
  // Both "moved" and the "b" inside it carry an RE entry, which marks a directory as part of the
  // relocation and keeps it out of the listing at its place on the disc.
  ImageBuilder image = image_with_root(
      {directory_record("A", kSub, 2048, nm_entry("a")),
       directory_record("MOVED", kMovedHolder, 2048, join({nm_entry("moved"), re_entry()}))});
  // On the disc "b" is a file record whose CL entry names the sector of the real directory. The
  // cases vary this sector.
  image.directory(kSub, {self_record(kSub, 2048), parent_record(kRoot, 2048),
                         file_record("B", kData, 0, join({nm_entry("b"), cl_entry(target)}))});
  image.directory(kMovedHolder,
                  {self_record(kMovedHolder, 2048), parent_record(kRoot, 2048),
                   directory_record("B", kMoved, 2048, join({nm_entry("b"), re_entry()}))});
  // The permissions 0750 stand in the directory's record for itself; the records in the other
  // directories give none.
  image.directory(kMoved, {self_record(kMoved, 2048, px_entry(S_IFDIR | 0750, 2)),
                           parent_record(kMovedHolder, 2048), named("INSIDE;1", "inside")});
  return image.image();
}

struct RelocationCase {
  std::string name;
  std::uint32_t target;
  bool shown;
};

void PrintTo(const RelocationCase& row, std::ostream* out) { *out << row.name; }

class RelocationTest : public ::testing::TestWithParam<RelocationCase> {};

TEST_P(RelocationTest, FollowsOnlyLinksToDirectoriesNotYetShown) {
  MemorySource source(relocation_image(GetParam().target));
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  // "moved" is not listed because of its RE entry.
  EXPECT_EQ(names_in(*volume, kRootNode), std::vector<std::string>{"a"});
  Attributes a;
  ASSERT_EQ(volume->lookup(kRootNode, "a", a), Status::kOk);
  if (!GetParam().shown) {
    // A link that cannot be followed leaves its entry out altogether; it does not show up as an
    // empty file.
    EXPECT_TRUE(names_in(*volume, a.id).empty());
    return;
  }
  Attributes b;
  ASSERT_EQ(volume->lookup_path("a/b", b), Status::kOk);
  EXPECT_EQ(b.type, NodeType::kDirectory);
  EXPECT_EQ(b.mode, S_IFDIR | 0750u);
  EXPECT_EQ(names_in(*volume, b.id), std::vector<std::string>{"inside"});
  NodeId parent = 0;
  ASSERT_EQ(volume->parent(b.id, parent), Status::kOk);
  // The parent is the directory that holds the link, although the parent record on the disc points
  // to "moved".
  EXPECT_EQ(parent, a.id);
}

// The root and "a" are already in the tree, and showing them again below themselves would make a
// loop. Sector 40 holds no directory, and 70000 lies outside the 64 sectors.
INSTANTIATE_TEST_SUITE_P(Links, RelocationTest,
                         ::testing::Values(RelocationCase{"to_a_relocated_directory", kMoved, true},
                                           RelocationCase{"to_the_root", kRoot, false},
                                           RelocationCase{"to_its_own_directory", kSub, false},
                                           RelocationCase{"to_file_data", kData, false},
                                           RelocationCase{"outside_the_volume", 70000, false}),
                         case_name<RelocationCase>);

TEST(Relocation, LinksBackUpTheTreeEndAWalk) {
  // "a/b" is relocated and holds a link back to "a": a walk must end.
  ImageBuilder image = image_with_root({directory_record("A", kSub, 2048, nm_entry("a"))});
  image.directory(kSub, {self_record(kSub, 2048), parent_record(kRoot, 2048),
                         file_record("B", kData, 0, join({nm_entry("b"), cl_entry(kMoved)}))});
  // "up" leads back to "a" and "self" to this very directory, so both would make the tree endless
  // if they were followed.
  image.directory(kMoved,
                  {self_record(kMoved, 2048), parent_record(kSub, 2048),
                   file_record("UP", kData, 0, join({nm_entry("up"), cl_entry(kSub)})),
                   file_record("SELF", kData, 0, join({nm_entry("self"), cl_entry(kMoved)}))});
  MemorySource source(image.image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  std::set<NodeId> seen;
  std::vector<NodeId> pending = {kRootNode};
  while (!pending.empty()) {
    const NodeId directory = pending.back();
    pending.pop_back();
    // Stops the test at the first directory reached twice, so the walk ends even if a link back is
    // followed.
    ASSERT_TRUE(seen.insert(directory).second) << "directory shown twice";
    Listing listing;
    ASSERT_EQ(volume->list(directory, listing), Status::kOk);
    // The status check above comes first, as the listing is dereferenced here without a test of
    // its own.
    for (const Entry& entry : *listing) {
      if (entry.attributes.type == NodeType::kDirectory) pending.push_back(entry.attributes.id);
    }
  }
  // Three directories and not more: "up" and "self" are not offered as directories.
  EXPECT_EQ(seen.size(), 3u);  // the root, a, a/b
}

// ---- Block sizes ----

TEST(BlockSize, ExtentsCountInLogicalBlocks) {
  // 512-byte blocks: the root at block 73, a quarter into sector 18, with its records up to the
  // end of that sector and one more at the start of sector 19; data at block 161 (in sector 40).
  ImageBuilder image(kSectors);
  // Block 73 is byte 37,376, 512 bytes into sector 18. The root's 2048 bytes therefore cover the
  // last 1536 bytes of that sector and the first 512 of sector 19.
  image.descriptors(73, 2048, 512);
  std::uint64_t at = 73 * 512;
  for (const Record& record :
       {self_record(73, 2048), parent_record(73, 2048), file_record("F.TXT;1", 161, 700)}) {
    const Bytes bytes = record_bytes(record);
    image.put(at, bytes);
    // Records follow each other without a gap; the rest of the sector is left unwritten.
    at += bytes.size();
  }
  // This is byte 1536 of the root's extent. A reader that took steps of 2048 from the extent's
  // start would miss it; the next record has to be looked for at a sector boundary of the disc.
  image.put(19 * 2048, record_bytes(file_record("G.TXT;1", 161, 10)));
  const Bytes data = pattern(700, 3);
  // Block 161 is byte 82,432, 512 bytes into sector 40, so reading the file also depends on the
  // block size.
  image.put(161 * 512, data);
  MemorySource source(image.image());
  const std::unique_ptr<CdVolume> volume = mount(source);
  ASSERT_TRUE(volume);
  EXPECT_EQ(names_in(*volume, kRootNode), (std::vector<std::string>{"F.TXT", "G.TXT"}));
  Attributes file;
  ASSERT_EQ(volume->lookup(kRootNode, "F.TXT", file), Status::kOk);
  std::vector<std::uint8_t> out(700);
  std::size_t done = 0;
  ASSERT_EQ(volume->read(file.id, 0, out, done), Status::kOk);
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace grelm::cdfs
