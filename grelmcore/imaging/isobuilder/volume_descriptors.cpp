// Volume descriptors and the version sector.
#include "grelmcore/imaging/isobuilder/volume_descriptors.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "facts/utf8_cut.h"
#include "grelmcore/imaging/isobuilder/both_endian.h"
#include "grelmcore/imaging/isobuilder/directory_record.h"
#include "grelmcore/imaging/isobuilder/joliet_names.h"
#include "grelmcore/imaging/isobuilder/recording_date.h"

namespace grelm::iso {
namespace {

// Builds the descriptor sectors of an ISO 9660 image in memory and returns them by value, leaving
// their writing to the caller. The primary descriptor takes its extents, table sizes and sector
// total straight from the tree and the layout, so both must be final before it is built. The
// Joliet descriptor starts as a finished primary one and replaces what differs, which means that a
// change to the primary descriptor reaches both.
constexpr std::size_t kVolumeIdLength = 32;
constexpr char kDefaultVolumeId[] = "CDROM";
constexpr char kSystemId[] = "Win32";
constexpr char kApplicationId[] = "MKISOFS ISO 9660 FILESYSTEM BUILDER";
constexpr char kVersionMark[] = "MKI ";
constexpr char kMakerText[] = "Tolv CDFS Maker 1.01";
// A ctime line has 25 characters with its line break, so one placed after the 4-byte mark ends
// just before byte 29.
constexpr std::size_t kMakerTextOffset = 29;

// Text fields: offset and width.
struct TextField {
  std::size_t offset;
  std::size_t width;
};
constexpr TextField kSystemField{8, 32};
constexpr TextField kVolumeField{40, 32};
// The primary descriptor blanks these fields and the Joliet one re-encodes them, so a text field
// left out of the table would get neither. The last one ends at 776 + 37 = 813, where the creation
// date starts.
constexpr TextField kTextFields[] = {kSystemField, kVolumeField, {190, 128}, {318, 128}, {446, 128},
                                     {574, 128},   {702, 37},    {739, 37},  {776, 37}};
// Repeats an entry of kTextFields; offset and width must agree with it, or the Joliet pass would
// convert a different range than the one written.
constexpr TextField kApplicationField{574, 128};

constexpr std::size_t kEscapeSequences = 88;
constexpr std::size_t kPathTableSize = 132;
constexpr std::size_t kLTable = 140;
constexpr std::size_t kMTable = 148;
constexpr std::size_t kRootRecord = 156;
// The record fills the gap up to the first text field after it: 156 + 34 = 190.
constexpr std::size_t kRootRecordLength = 34;
constexpr std::size_t kCreationDate = 813;
constexpr std::size_t kModificationDate = 830;
constexpr std::size_t kExpirationDate = 847;
constexpr std::size_t kEffectiveDate = 864;
constexpr std::size_t kFileStructureVersion = 881;
constexpr std::size_t kApplicationUse = 883;
constexpr std::size_t kApplicationUseLength = 512;

// Pads with spaces and cuts text that is too long, so the neighbouring fields stay untouched:
// "CDROM" in a field of 32 leaves 27 spaces behind it.
void put_text(Sector& sector, TextField field, std::string_view text) {
  std::fill_n(sector.begin() + static_cast<std::ptrdiff_t>(field.offset), field.width, ' ');
  std::copy_n(text.begin(), std::min(text.size(), field.width),
              sector.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

void put_date(Sector& sector, std::size_t offset, const DescriptorDate& date) {
  std::copy(date.begin(), date.end(), sector.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The root's own directory record, embedded in the descriptor. Its identifier is the single byte
// 0, which ISO 9660 uses for a directory itself, and it goes right behind the record head.
void put_root_record(Sector& sector, std::uint32_t extent, std::uint32_t size,
                     const RecordingDate& date) {
  RecordHead head;
  head.length = kRootRecordLength;
  head.extent = extent;
  head.data_length = directory_data_length(size);
  head.date = date;
  head.directory = true;
  head.identifier_length = 1;
  write_record_head(sector.data() + kRootRecord, head);
  sector[kRootRecord + kRecordHeadLength] = 0;
}

void put_header(Sector& sector, std::uint8_t type) {
  sector[0] = type;
  std::memcpy(sector.data() + 1, "CD001", 5);
  sector[6] = 1;
}

// A text field in UCS-2: its first characters, as many as fit, in big-endian order.
void put_joliet_text(Sector& sector, TextField field) {
  const std::string_view primary(reinterpret_cast<const char*>(sector.data() + field.offset),
                                 field.width);
  std::u16string text = to_ucs2(primary);
  text.resize(field.width / 2, u' ');
  const std::vector<std::uint8_t> bytes = ucs2_big_endian(text);
  // The text has been converted into a buffer of its own by now; clearing the field earlier would
  // wipe the input.
  std::fill_n(sector.begin() + static_cast<std::ptrdiff_t>(field.offset), field.width, 0);
  std::copy(bytes.begin(), bytes.end(), sector.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

}  // namespace

std::string volume_identifier(const char* requested) {
  if (requested == nullptr || *requested == '\0') return kDefaultVolumeId;
  // Looks at no more than 33 bytes of the caller's text. The one byte beyond the limit shows the
  // cut whether the text goes on after byte 32.
  const std::string_view text(requested, strnlen(requested, kVolumeIdLength + 1));
  return std::string(text.substr(0, utf8_cut_length(text, kVolumeIdLength)));
}

Sector primary_descriptor(const IsoTree& tree, const Layout& layout, const std::string& volume_id,
                          std::time_t now) {
  Sector sector{};
  put_header(sector, 1);
  // Blanking comes before the named fields are written; the other way round it would erase them.
  for (const TextField field : kTextFields) put_text(sector, field, "");
  put_text(sector, kSystemField, kSystemId);
  put_text(sector, kVolumeField, volume_id);
  put_text(sector, kApplicationField, kApplicationId);
  store_both32(sector.data() + 80, layout.total_sectors);
  store_both16(sector.data() + 120, 1);
  store_both16(sector.data() + 124, 1);
  store_both16(sector.data() + 128, kSectorSize);
  store_both32(sector.data() + kPathTableSize, tree.path_table_size);
  // Unlike the table size, which is stored in both byte orders, each table's location is stored
  // only in the order that table itself uses: L little-endian, M big-endian.
  store_le32(sector.data() + kLTable, layout.l_table);
  store_be32(sector.data() + kMTable, layout.m_table);
  put_root_record(sector, tree.root().extent, tree.root().size,
                  recording_date(tree.root_attributes.modified));
  // One conversion serves the creation, modification and effective dates, so the three are
  // identical.
  const DescriptorDate date = descriptor_date(now);
  put_date(sector, kCreationDate, date);
  put_date(sector, kModificationDate, date);
  put_date(sector, kExpirationDate, unset_descriptor_date());
  put_date(sector, kEffectiveDate, date);
  sector[kFileStructureVersion] = 1;
  std::fill_n(sector.begin() + kApplicationUse, kApplicationUseLength, ' ');
  return sector;
}

Sector joliet_descriptor(const IsoTree& tree, const Layout& layout, const std::string& volume_id,
                         std::time_t now) {
  Sector sector = primary_descriptor(tree, layout, volume_id, now);
  sector[0] = 2;
  std::memcpy(sector.data() + kEscapeSequences, "%/E", 3);
  store_both32(sector.data() + kPathTableSize, tree.joliet_path_table_size);
  store_le32(sector.data() + kLTable, layout.joliet_l_table);
  store_be32(sector.data() + kMTable, layout.joliet_m_table);
  put_root_record(sector, tree.root().joliet_extent, tree.root().joliet_size,
                  recording_date(tree.root_attributes.modified));
  // Must stay after the copy of the primary descriptor, whose single-byte texts it reads and
  // overwrites in place.
  for (const TextField field : kTextFields) put_joliet_text(sector, field);
  return sector;
}

Sector descriptor_set_terminator() {
  Sector sector{};
  put_header(sector, 255);
  return sector;
}

Sector version_sector(std::time_t now) {
  Sector sector{};
  std::memcpy(sector.data(), kVersionMark, 4);
  const auto text = ctime_text(now);
  std::copy(text.begin(), text.end(), sector.begin() + 4);
  // Copied after the time text, so the maker text wins where the two might meet. The size includes
  // the terminating zero.
  std::memcpy(sector.data() + kMakerTextOffset, kMakerText, sizeof(kMakerText));
  return sector;
}

}  // namespace grelm::iso
