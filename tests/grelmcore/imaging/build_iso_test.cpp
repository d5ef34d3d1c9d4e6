// The file system a build writes, byte by byte: areas and their sectors, descriptors, path
// tables, directory records, Rock Ridge and Joliet, file data pieces and the build's limits.
#include "grelmcore/imaging/isobuilder/build_iso.h"

#include <gtest/gtest.h>

#include "facts/byte_order.h"
#include "iso_test_support.h"

namespace grelm::test {
namespace {

// Building the string from a range keeps embedded zero bytes, which many of the fields compared
// here contain.
std::string text_at(const Bytes& iso, std::size_t offset, std::size_t length) {
  return std::string(iso.begin() + static_cast<std::ptrdiff_t>(offset),
                     iso.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The text must not be longer than width: the subtraction is unsigned and would wrap round to a
// huge count.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Writes each character as a zero byte and the ASCII byte, the big-endian form Joliet uses, and
// fills with UCS-2 spaces. The result is 2 * units bytes long; text beyond units is dropped.
std::string ucs2_padded(const std::string& ascii, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    out += '\0';
    out += i < ascii.size() ? ascii[i] : ' ';
  }
  return out;
}

// A PX entry has a four-byte header and four numbers of eight bytes, each stored in both byte
// orders, 36 in all. The link count is the second number, at byte 12. A missing entry records a
// failure and gives 0 instead of reading past the end.
std::uint32_t px_links(const DirRecord& record) {
  const Bytes px = susp_entry(record.system_use, "PX");
  EXPECT_EQ(px.size(), 36u) << record.identifier;
  return px.size() == 36 ? load_le32(&px[12]) : 0;
}

// The mode is the first number, at byte 4. A missing entry gives 0 without a failure of its own,
// so callers must compare with a mode that is not zero.
std::uint32_t px_mode(const DirRecord& record) {
  const Bytes px = susp_entry(record.system_use, "PX");
  return px.size() == 36 ? load_le32(&px[4]) : 0;
}

// Each test starts from an empty source folder; dir is declared first because source is built from
// it.
class BuildIsoTest : public ::testing::Test {
 protected:
  void SetUp() override { make_folder(source); }
  ScratchDir dir;
  std::string source = dir.file("src");
};

// The smallest image shows the whole layout: 16 empty sectors, two volume descriptors, the
// terminator at 18, the version text at 19, four path tables of two sectors each from 20 to 27,
// the root directories at 28 and 29, and a continuation sector at 30.
TEST_F(BuildIsoTest, AnEmptyFolderTakes31Sectors) {
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  EXPECT_EQ(s.announced_sectors, 31u);
  ASSERT_EQ(s.bytes.size(), 31 * kIsoSector);
  // Without file data, the output goes out one sector at a time.
  EXPECT_EQ(s.writes, std::vector<std::size_t>(31, kIsoSector));
  EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 16 * kIsoSector), Bytes(16 * kIsoSector, 0));

  const std::size_t pvd = 16 * kIsoSector;
  EXPECT_EQ(s.bytes[pvd], 1);
  EXPECT_EQ(text_at(s.bytes, pvd + 1, 6), std::string("CD001\x01", 6));
  EXPECT_EQ(text_at(s.bytes, pvd + 8, 32), padded("Win32", 32));
  EXPECT_EQ(text_at(s.bytes, pvd + 40, 32), padded("CDROM", 32));
  // ISO 9660 stores the volume size twice, little-endian at 80 and big-endian at 84; both have to
  // agree with the announced total.
  EXPECT_EQ(load_le32(&s.bytes[pvd + 80]), 31u);
  EXPECT_EQ(load_be32(&s.bytes[pvd + 84]), 31u);
  EXPECT_EQ(load_le16(&s.bytes[pvd + 128]), 2048);
  // The path table has one record, the root: eight fixed bytes, a one-byte identifier and a
  // padding byte.
  EXPECT_EQ(load_le32(&s.bytes[pvd + 132]), 10u);
  EXPECT_EQ(load_le32(&s.bytes[pvd + 140]), 20u);
  // Zero means that there is no optional second copy of the little-endian table.
  EXPECT_EQ(load_le32(&s.bytes[pvd + 144]), 0u);
  EXPECT_EQ(load_be32(&s.bytes[pvd + 148]), 22u);
  // Three unused fields of 128 bytes each lie side by side here, filled with spaces and not zeros.
  // The 111 bytes at 702 are likewise three file names of 37 bytes.
  EXPECT_EQ(text_at(s.bytes, pvd + 190, 384), std::string(384, ' '));
  EXPECT_EQ(text_at(s.bytes, pvd + 574, 128), padded("MKISOFS ISO 9660 FILESYSTEM BUILDER", 128));
  EXPECT_EQ(text_at(s.bytes, pvd + 702, 111), std::string(111, ' '));
  // The four dates of 17 bytes start at 813, 830, 847 and 864: creation, modification, expiration
  // and effective. The first, second and fourth are the same moment, and the third is unset, which
  // is written as sixteen "0" characters and a zero byte.
  EXPECT_EQ(text_at(s.bytes, pvd + 813, 17), text_at(s.bytes, pvd + 830, 17));
  EXPECT_EQ(text_at(s.bytes, pvd + 813, 17), text_at(s.bytes, pvd + 864, 17));
  EXPECT_EQ(text_at(s.bytes, pvd + 847, 17), std::string("0000000000000000\0", 17));
  EXPECT_EQ(s.bytes[pvd + 881], 1);
  EXPECT_EQ(text_at(s.bytes, pvd + 883, 512), std::string(512, ' '));
  const DirRecord root = root_record(s.bytes, 16);
  // The copy of the root record in the descriptor has 33 fixed bytes and a one-byte identifier,
  // with no room for Rock Ridge entries.
  EXPECT_EQ(root.length, 34);
  EXPECT_EQ(root.extent, 28u);
  EXPECT_EQ(root.data_length, 2048u);
  EXPECT_EQ(root.flags, 2);
  EXPECT_EQ(root.identifier, std::string(1, '\0'));

  const std::size_t svd = 17 * kIsoSector;
  EXPECT_EQ(s.bytes[svd], 2);
  // This escape sequence marks the supplementary descriptor as Joliet with UCS-2 level 3; readers
  // look for it to tell Joliet from other supplementary descriptors.
  EXPECT_EQ(text_at(s.bytes, svd + 88, 32), std::string("%/E") + std::string(29, '\0'));
  EXPECT_EQ(text_at(s.bytes, svd + 8, 32), ucs2_padded("Win32", 16));
  EXPECT_EQ(text_at(s.bytes, svd + 40, 32), ucs2_padded("CDROM", 16));
  EXPECT_EQ(text_at(s.bytes, svd + 574, 128),
            ucs2_padded("MKISOFS ISO 9660 FILESYSTEM BUILDER", 64));
  // The field has an odd width of 37 bytes: 18 UCS-2 spaces take 36 and a single zero byte fills
  // the last.
  EXPECT_EQ(text_at(s.bytes, svd + 702, 37), ucs2_padded("", 18) + std::string(1, '\0'));
  EXPECT_EQ(load_le32(&s.bytes[svd + 140]), 24u);
  EXPECT_EQ(load_be32(&s.bytes[svd + 148]), 26u);
  EXPECT_EQ(text_at(s.bytes, svd + 813, 68), text_at(s.bytes, pvd + 813, 68));
  EXPECT_EQ(root_record(s.bytes, 17).extent, 29u);

  // The literal is split after \xFF because a hexadecimal escape takes in every hex digit that
  // follows, and "CD001" begins with such digits.
  EXPECT_EQ(text_at(s.bytes, 18 * kIsoSector, 7), std::string("\xFF"
                                                              "CD001\x01",
                                                              7));
  const std::size_t version = 19 * kIsoSector;
  EXPECT_EQ(text_at(s.bytes, version, 4), "MKI ");
  // Four letters and 24 characters come before this newline, the length of the ctime text without
  // its own newline. The characters in between are not compared, and the fixed text must begin
  // right after it.
  EXPECT_EQ(s.bytes[version + 28], '\n');
  EXPECT_EQ(text_at(s.bytes, version + 29, 21), std::string("Tolv CDFS Maker 1.01\0", 21));

  // Both hold the same root record: identifier length 1, no extended attributes, extent 28, parent
  // 1, a zero identifier and padding. Only the byte order of the extent and the parent number
  // differs.
  const Bytes l_record = {1, 0, 28, 0, 0, 0, 1, 0, 0, 0};
  const Bytes m_record = {1, 0, 0, 0, 0, 28, 0, 1, 0, 0};
  EXPECT_EQ(Bytes(sector_at(s.bytes, 20), sector_at(s.bytes, 20) + 10), l_record);
  EXPECT_EQ(Bytes(sector_at(s.bytes, 22), sector_at(s.bytes, 22) + 10), m_record);
  // The lowest byte of the extent is at index 2 in the little-endian table and at index 5 in the
  // big-endian one; the Joliet tables must lead to sector 29.
  EXPECT_EQ(sector_at(s.bytes, 24)[2], 29);
  EXPECT_EQ(sector_at(s.bytes, 26)[5], 29);

  const auto records = records_of_directory(s.bytes, 28, 2048);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].length, 136);
  EXPECT_EQ(records[0].extent, 28u);
  EXPECT_EQ(records[1].identifier, std::string(1, '\1'));
  // The root is its own parent, so ".." has the same extent as ".".
  EXPECT_EQ(records[1].extent, 28u);
  EXPECT_EQ(px_links(records[0]), 2u);
  const Bytes ce = susp_entry(records[0].system_use, "CE");
  ASSERT_EQ(ce.size(), 28u);
  // CE gives a sector, an offset and a length. The 237 bytes are the ER entry: 8 fixed bytes and
  // texts of 10, 84 and 135 bytes, the lengths 0x0A, 0x54 and 0x87 seen in sector 30 below.
  EXPECT_EQ(load_le32(&ce[4]), 30u);
  EXPECT_EQ(load_le32(&ce[12]), 0u);
  EXPECT_EQ(load_le32(&ce[20]), 237u);
  // SP has to be the very first entry of the root's "." record, because readers look there to
  // learn whether system use entries are present at all.
  EXPECT_EQ(Bytes(records[0].system_use.begin(), records[0].system_use.begin() + 7),
            (Bytes{'S', 'P', 7, 1, 0xBE, 0xEF, 0}));
  EXPECT_TRUE(susp_entry(records[1].system_use, "NM").empty());

  const auto joliet = records_of_directory(s.bytes, 29, 2048);
  ASSERT_EQ(joliet.size(), 2u);
  // Joliet records carry no Rock Ridge entries: 33 fixed bytes and the one-byte identifier are all
  // there is.
  EXPECT_EQ(joliet[0].length, 34);
  EXPECT_EQ(joliet[1].extent, 29u);
  EXPECT_EQ(text_at(s.bytes, 30 * kIsoSector, 10), std::string("ER\xED\x01\x0A\x54\x87\x01RR", 10));
}

TEST_F(BuildIsoTest, FileDataGoesOutInPiecesOf32768Bytes) {
  make_file(source + "/a", 2049, 1);
  make_file(source + "/b", 70'000, 2);
  make_file(source + "/c", 0, 3);
  make_file(source + "/d", 65'536, 4);
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  // File data comes after everything else, so the last six writes are the data. The empty file
  // adds no write: one comes from a, three from b and two from d.
  const std::vector<std::size_t> data_writes(s.writes.end() - 6, s.writes.end());
  // 70,000 bytes take 35 sectors: two full pieces and 4,464 bytes rounded up to 3 sectors.
  EXPECT_EQ(data_writes, (std::vector<std::size_t>{4096, 32768, 32768, 6144, 32768, 32768}));
  EXPECT_EQ(s.bytes.size(), std::size_t{s.announced_sectors} * kIsoSector);

  const DirRecord root = root_record(s.bytes, 16);
  const DirRecord a = find_record(s.bytes, root, "a.;1");
  const DirRecord b = find_record(s.bytes, root, "b.;1");
  const DirRecord c = find_record(s.bytes, root, "c.;1");
  const DirRecord d = find_record(s.bytes, root, "d.;1");
  EXPECT_EQ(a.data_length, 2049u);
  EXPECT_EQ(b.extent, a.extent + 2);
  EXPECT_EQ(c.extent, b.extent + 35);  // an empty file: the next free sector, none of its own
  EXPECT_EQ(c.data_length, 0u);
  // c takes no sectors, so d begins at the same one. A shared extent number is therefore normal
  // when one of the files is empty.
  EXPECT_EQ(d.extent, c.extent);
  EXPECT_EQ(s.announced_sectors, d.extent + 32);
  const Bytes a_data(sector_at(s.bytes, a.extent), sector_at(s.bytes, a.extent) + 4096);
  Bytes expected = random_bytes(2049, 1);
  // 2,049 bytes spill one byte into a second sector, and the rest of that sector must be zeros.
  expected.resize(4096, 0);
  EXPECT_EQ(a_data, expected);
  EXPECT_EQ(Bytes(sector_at(s.bytes, b.extent), sector_at(s.bytes, b.extent) + 70'000),
            random_bytes(70'000, 2));
}

TEST_F(BuildIsoTest, ARecordThatWouldEndASectorExactlyStartsTheNext) {
  // "." 136 + ".." 102 + d0 110 + 13 files of 120 bytes = 1908; the last record of 140 bytes
  // would end exactly at byte 2,048.
  make_folder(source + "/d0");
  // The leading zero gives all the names the same length, and so records of the same size; the sum
  // above depends on that.
  for (int k = 0; k < 13; ++k)
    make_file(source + "/file" + (k < 10 ? "0" : "") + std::to_string(k), 0);
  make_file(source + "/" + std::string(16, 'z'), 0);
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord root = root_record(s.bytes, 16);
  // The directory's length counts whole sectors, including the unused end of the first, and not
  // just the bytes of its records.
  EXPECT_EQ(root.data_length, 4096u);
  const auto records = records_of_directory(s.bytes, root.extent, root.data_length);
  ASSERT_EQ(records.size(), 17u);
  const DirRecord& before = records[15];
  // The first sector stops at 1,908, and the 140 bytes after it stay empty although the last
  // record would fit them exactly.
  EXPECT_EQ(before.offset + before.length - std::size_t{root.extent} * kIsoSector, 1908u);
  EXPECT_EQ(records[16].length, 140);
  EXPECT_EQ(records[16].offset, (std::size_t{root.extent} + 1) * kIsoSector);
}

TEST_F(BuildIsoTest, ALongNameContinuesInTheDirectorysContinuationArea) {
  std::string name;
  // The repeating alphabet makes a piece cut at the wrong place differ from the expected text,
  // which a run of one letter would hide.
  for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + i % 26);
  make_file(source + "/" + name, 1);
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord root = root_record(s.bytes, 16);
  EXPECT_EQ(root.extent, 28u);
  EXPECT_EQ(root_record(s.bytes, 17).extent, 30u);  // after the root's continuation sector
  // The file comes third, after "." and "..".
  const DirRecord file = records_of_directory(s.bytes, 28, 2048)[2];
  EXPECT_EQ(file.identifier, name.substr(0, 30) + ".;1");
  const Bytes nm = susp_entry(file.system_use, "NM");
  // The entry in the record holds a five-byte header and the first 144 characters of the name.
  ASSERT_EQ(nm.size(), 149u);
  EXPECT_EQ(std::string(nm.begin() + 5, nm.end()), name.substr(0, 144));
  const Bytes ce = susp_entry(file.system_use, "CE");
  ASSERT_EQ(ce.size(), 28u);
  EXPECT_EQ(load_le32(&ce[4]), 29u);
  EXPECT_EQ(load_le32(&ce[12]), 0u);
  // The rest is an NM entry of 5 + 56 bytes, a PX of 36 and a TF of 26, together 123. PX and TF
  // move out with the name because they follow it.
  EXPECT_EQ(load_le32(&ce[20]), 123u);
  const Bytes piece(sector_at(s.bytes, 29), sector_at(s.bytes, 29) + 123);
  const Bytes rest = susp_entry(piece, "NM");
  EXPECT_EQ(std::string(rest.begin() + 5, rest.end()), name.substr(144));
  EXPECT_EQ(susp_entry(piece, "PX").size(), 36u);
  EXPECT_EQ(susp_entry(piece, "TF").size(), 26u);
  // The first byte behind the piece is zero, so the count in CE covers all of it.
  EXPECT_EQ(sector_at(s.bytes, 29)[123], 0);
}

// ISO 9660 allows eight directory levels with the root as the first, so d7 is on the last one and
// d8 must move. Rock Ridge ties the two places together: CL in the placeholder leads to the moved
// folder, PL in its ".." leads back to d7, and RE marks the moved folder.
TEST_F(BuildIsoTest, DirectoriesBelowDepth7MoveIntoRrMoved) {
  std::string path = source;
  for (int depth = 1; depth <= 10; ++depth) {
    path += "/d" + std::to_string(depth);
    make_folder(path);
  }
  make_file(path + "/leaf", 10);
  const IsoStream s = build_stream(source);
  ASSERT_TRUE(s.built) << s.reason;
  const DirRecord root = root_record(s.bytes, 16);
  DirRecord d7 = find_record(s.bytes, root, "d1");
  for (int depth = 2; depth <= 7; ++depth)
    d7 = find_record(s.bytes, d7, "d" + std::to_string(depth));

  const DirRecord moved_folder = find_record(s.bytes, root, "rr_moved");
  EXPECT_EQ(moved_folder.flags, 2);
  EXPECT_EQ(px_mode(moved_folder), 040555u);
  EXPECT_EQ(px_links(moved_folder), 3u);  // ".", ".." and d8
  const DirRecord moved = find_record(s.bytes, moved_folder, "d8");
  EXPECT_EQ(moved.flags, 2);
  EXPECT_EQ(susp_entry(moved.system_use, "RE").size(), 4u);
  // The count is ".", ".." and d9.
  EXPECT_EQ(px_links(moved), 3u);

  // The placeholder keeps the identifier it had as a directory.
  const DirRecord placeholder = find_record(s.bytes, d7, "d8");
  EXPECT_EQ(placeholder.flags, 0);
  EXPECT_EQ(placeholder.data_length, 0u);
  EXPECT_EQ(px_mode(placeholder), 0777u);  // no file type
  EXPECT_EQ(px_links(placeholder), 1u);
  const Bytes cl = susp_entry(placeholder.system_use, "CL");
  ASSERT_EQ(cl.size(), 12u);
  EXPECT_EQ(load_le32(&cl[4]), moved.extent);
  EXPECT_EQ(load_be32(&cl[8]), moved.extent);
  // d7 still counts d8 as a subdirectory although its record there is now a plain file; otherwise
  // a reader that follows CL would see a wrong link count.
  EXPECT_EQ(px_links(records_of_directory(s.bytes, d7.extent, d7.data_length)[0]), 3u);

  const auto moved_records = records_of_directory(s.bytes, moved.extent, moved.data_length);
  const Bytes pl = susp_entry(moved_records[1].system_use, "PL");
  ASSERT_EQ(pl.size(), 12u);
  // PL names the original parent, while the plain extent of the same ".." record, checked next,
  // names rr_moved. A Rock Ridge reader goes by the first and shows the tree as it was.
  EXPECT_EQ(load_le32(&pl[4]), d7.extent);
  EXPECT_EQ(moved_records[1].extent, moved_folder.extent);  // ISO 9660 sees rr_moved as parent
  EXPECT_EQ(px_links(moved_records[1]), 3u);                // d7's links, as PL names it
  // Folders below d8 move along with it and need no placeholders, since their depth is now counted
  // from rr_moved.
  const DirRecord d10 = find_record(s.bytes, find_record(s.bytes, moved, "d9"), "d10");
  EXPECT_EQ(find_record(s.bytes, d10, "leaf.;1").data_length, 10u);
  EXPECT_EQ(px_links(find_record(s.bytes, root, std::string(1, '\0'))), 4u);  // d1, rr_moved

  // Joliet shows d8 where it was found, and no rr_moved.
  const DirRecord joliet_root = root_record(s.bytes, 17);
  // The width equals the length of the text, so this gives a bare UCS-2 name without padding.
  const auto ucs2 = [](const std::string& ascii) { return ucs2_padded(ascii, ascii.size()); };
  for (const DirRecord& r : records_of_directory(s.bytes, joliet_root.extent, 2048)) {
    EXPECT_NE(r.identifier, ucs2("rr_moved"));
  }
  DirRecord joliet_d7 = find_record(s.bytes, joliet_root, ucs2("d1"));
  for (int depth = 2; depth <= 7; ++depth) {
    joliet_d7 = find_record(s.bytes, joliet_d7, ucs2("d" + std::to_string(depth)));
  }
  const DirRecord joliet_d8 = find_record(s.bytes, joliet_d7, ucs2("d8"));
  EXPECT_EQ(joliet_d8.flags, 2);
  // The ".." of d8 leads straight to d7, so the Joliet tree has no moved folders, even at this
  // depth.
  EXPECT_EQ(records_of_directory(s.bytes, joliet_d8.extent, 2048)[1].extent, joliet_d7.extent);
  const DirRecord joliet_d10 =
      find_record(s.bytes, find_record(s.bytes, joliet_d8, ucs2("d9")), ucs2("d10"));
  EXPECT_EQ(find_record(s.bytes, joliet_d10, ucs2("leaf")).data_length, 10u);

  // Path tables: eleven directories and rr_moved; Joliet lists d8 under d7.
  const std::size_t pvd = 16 * kIsoSector;
  // A path table record has eight bytes and the identifier, padded to an even length. The root
  // takes 10, d1 to d9 take 10 each, d10 takes 8 + 3 + 1 = 12 and rr_moved 16. In Joliet the names
  // double in size, giving 12 and 14, and rr_moved is missing.
  EXPECT_EQ(load_le32(&s.bytes[pvd + 132]), 10u + 9 * 10 + 12 + 16);
  EXPECT_EQ(load_le32(&s.bytes[pvd + kIsoSector + 132]), 10u + 9 * 12 + 14);
}

}  // namespace
}  // namespace grelm::test
