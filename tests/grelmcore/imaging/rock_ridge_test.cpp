// Rock Ridge packing into the record and continuation pieces, modes and the ER record.
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

#include <gtest/gtest.h>

#include <string>

#include "facts/byte_order.h"

namespace grelm::iso {
namespace {

// Lists the two-letter signatures in order. Byte 2 of an entry is its length and leads to the next
// one, so `bytes` must start at an entry and `length` must end with one.
std::string signatures(const std::uint8_t* bytes, std::size_t length) {
  std::string out;
  for (std::size_t at = 0; at < length; at += bytes[at + 2]) {
    out += std::string(bytes + at, bytes + at + 2) + " ";
  }
  return out;
}

// The content views `name`, which must outlive it.
RockRidgeContent file_named(std::string_view name) {
  RockRidgeContent content;
  content.has_name = true;
  content.name = name;
  content.mode = kModeFile | 0644;
  content.modified = {100, 2, 3, 4, 5, 6, 0};
  return content;
}

TEST(RockRidgePacking, ALongNameContinuesBehindACe) {
  std::string name;
  // The repeating alphabet makes a split at a wrong offset show up in the comparisons below.
  for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + i % 26);
  const RockRidge rr = pack_rock_ridge(file_named(name));

  // RR takes 5 bytes, NM 5 and the first 144 of the name, CE 28: 182 in the record.
  ASSERT_EQ(rr.in_record, 5 + 149 + 28);
  EXPECT_EQ(signatures(rr.bytes.data(), rr.in_record), "RR NM CE ");
  // The RR flags announce PX, NM and TF for the whole entry, although PX and TF lie in the
  // continuation.
  EXPECT_EQ(rr.bytes[4], 0x01 | 0x08 | 0x80);
  EXPECT_EQ(rr.bytes[5 + 2], 149);
  EXPECT_EQ(rr.bytes[5 + 4], 1);  // the name continues
  EXPECT_EQ(std::string(rr.bytes.begin() + 10, rr.bytes.begin() + 154), name.substr(0, 144));

  ASSERT_EQ(rr.continuations.size(), 1u);
  // A continuation is noted as the offset of its CE in `bytes`: 5 + 149 = 154.
  EXPECT_EQ(rr.continuations[0], 154);
  EXPECT_EQ(continuation_length(rr, 154), 123u);
  // The CE holds the piece's length in both byte orders; the big-endian copy is at 24. The length
  // is 61 for the rest of the name, 36 for PX and 26 for TF, together 123.
  EXPECT_EQ(load_be32(&rr.bytes[154 + 24]), 123u);
  // Continuation bytes follow the record's part directly in the same buffer.
  const std::uint8_t* piece = rr.bytes.data() + rr.in_record;
  EXPECT_EQ(signatures(piece, 123), "NM PX TF ");
  EXPECT_EQ(piece[2], 61);
  // Flag 0 ends the name: the remaining 56 bytes are its last part.
  EXPECT_EQ(piece[4], 0);
  EXPECT_EQ(std::string(piece + 5, piece + 61), name.substr(144));
  EXPECT_EQ(rr.bytes.size(), rr.in_record + 123u);
  // `px` counts from the start of `bytes`, not of the piece, so links can be set later wherever PX
  // landed.
  EXPECT_EQ(rr.px, rr.in_record + 61);
}

TEST(RockRidgePacking, ShortNamesStayInTheRecord) {
  for (const std::size_t length : {1, 50, 77}) {
    const std::string name(length, 'n');
    const RockRidge rr = pack_rock_ridge(file_named(name));
    EXPECT_TRUE(rr.continuations.empty()) << length;
    EXPECT_EQ(rr.in_record, rr.bytes.size());
    EXPECT_EQ(signatures(rr.bytes.data(), rr.in_record), "RR NM PX TF ");
    EXPECT_EQ(rr.bytes.size(), 5 + 5 + length + 36 + 26);
  }
  // 144 bytes of name still fit, but then PX has no room left before a CE.
  const RockRidge rr = pack_rock_ridge(file_named(std::string(144, 'n')));
  EXPECT_EQ(signatures(rr.bytes.data(), rr.in_record), "RR NM CE ");
  // The NM flags are at 5 + 4; 0 says that the name is complete, so the CE here leads only to PX
  // and TF.
  EXPECT_EQ(rr.bytes[9], 0);
}

TEST(RockRidgePacking, TheRootDotCarriesSpAndACeForTheEr) {
  RockRidgeContent content;
  content.sharing_protocol = true;
  content.extension_ce = true;
  content.mode = kMadeUpDirectoryMode;
  content.links = 2;
  const RockRidge rr = pack_rock_ridge(content);
  EXPECT_EQ(signatures(rr.bytes.data(), rr.bytes.size()), "SP RR PX TF CE ");
  EXPECT_EQ(rr.in_record, rr.bytes.size());
  EXPECT_EQ(rr.bytes.size(), 7u + 5 + 36 + 26 + 28);
  EXPECT_EQ(rr.bytes[4], 0xBE);
  EXPECT_EQ(rr.bytes[5], 0xEF);
  EXPECT_EQ(rr.bytes[6], 0);
  // The CE for the ER is kept apart from `continuations`: its offset, 74, is in `extension_ce`,
  // and no bytes follow the record's part.
  EXPECT_TRUE(rr.continuations.empty());
  ASSERT_TRUE(rr.extension_ce.has_value());
  EXPECT_EQ(*rr.extension_ce, 7 + 5 + 36 + 26);
}

TEST(RockRidgePacking, MovedDirectoriesAndPlaceholdersCarryTheirLinks) {
  RockRidgeContent content = file_named("deep");
  content.relocated_here = true;
  content.parent_link = true;
  content.child_link = true;
  RockRidge rr = pack_rock_ridge(content);
  EXPECT_EQ(signatures(rr.bytes.data(), rr.bytes.size()), "RR NM PX TF RE PL CL ");
  EXPECT_EQ(rr.bytes[4], 0x01 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80);
  // Locations and link counts are written into the packed bytes afterwards, through the offsets
  // that packing returned. Both byte orders must change together.
  set_location(rr, *rr.cl, 77);
  set_links(rr, 5);
  EXPECT_EQ(load_le32(&rr.bytes[*rr.cl + 4]), 77u);
  EXPECT_EQ(load_be32(&rr.bytes[*rr.cl + 8]), 77u);
  EXPECT_EQ(load_le32(&rr.bytes[rr.px + 12]), 5u);
  EXPECT_EQ(load_be32(&rr.bytes[rr.px + 16]), 5u);
}

TEST(RockRidgeMode, PermissionsFollowReadOnlyAndProgramNames) {
  struct Case {
    bool directory;
    bool read_only;
    const char* name;
    std::uint32_t mode;
  };
  // Only the last extension counts, in either case, and it needs its dot: "exe" and "a.exe.txt"
  // are plain files. Read-only takes away the write bits, 0777 to 0555 and 0666 to 0444.
  const Case cases[] = {
      {false, false, "notes.txt", 0666}, {false, true, "notes.txt", 0444},
      {false, false, "SETUP.EXE", 0777}, {false, true, "run.Bat", 0555},
      {false, false, "x.cmd", 0777},     {false, false, "x.com", 0777},
      {false, false, "exe", 0666},       {false, false, "a.exe.txt", 0666},
      {true, false, "dir", 0777},        {true, true, "dir", 0555},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rock_ridge_mode(c.directory, c.read_only, c.name), c.mode) << c.name;
  }
}

TEST(ExtensionRecord, IdentifiesRrip1991A) {
  const auto er = extension_record();
  EXPECT_EQ(std::string(er.begin(), er.begin() + 2), "ER");
  // An 8-byte head and the three texts: 8 + 10 + 84 + 135 = 237. Bytes 4 to 6 hold the lengths of
  // the texts, which follow without separators, so the last starts at 94.
  EXPECT_EQ(er[2], 237);
  EXPECT_EQ(er[3], 1);
  EXPECT_EQ(er[4], 10);
  EXPECT_EQ(er[5], 84);
  EXPECT_EQ(er[6], 135);
  EXPECT_EQ(er[7], 1);
  const std::string text(er.begin() + 8, er.end());
  EXPECT_EQ(text.substr(0, 10), "RRIP_1991A");
  EXPECT_EQ(text.substr(10, 84),
            "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS");
  EXPECT_EQ(text.substr(94, 57), "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  ");
}

}  // namespace
}  // namespace grelm::iso
