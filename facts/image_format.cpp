// Image format rules shared by the writer, the reader and the port driver.
#include "facts/image_format.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "facts/byte_order.h"
#include "facts/lzo1x_decoder.h"
#include "facts/reflected_crc.h"
#include "facts/utf8_cut.h"

namespace grelm::image {
namespace {

constexpr auto kCrcTable = reflected_crc_table<std::uint32_t>(0xEDB88320u);

}  // namespace

std::optional<std::int64_t> seconds_since_1970(const CreationDate& date) {
  if (date.day == 0) return std::nullopt;
  std::tm local{};
  local.tm_year = date.year;
  local.tm_mon = date.month;
  local.tm_mday = date.day;
  local.tm_hour = date.hour;
  local.tm_min = date.minute;
  local.tm_sec = date.second;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

HeaderBytes encode_header(const ImageHeader& header) {
  namespace off = header_offset;
  HeaderBytes bytes{};
  store_le32(&bytes[off::kMagic], header.magic);
  store_le16(&bytes[off::kVersion], header.version);
  store_le16(&bytes[off::kImageType], header.image_type);
  std::copy(header.toc.begin(), header.toc.end(), bytes.begin() + off::kToc);
  std::copy(header.title.begin(), header.title.end(), bytes.begin() + off::kTitle);
  std::copy(header.maker.begin(), header.maker.end(), bytes.begin() + off::kMaker);
  const CreationDate& d = header.date;
  const std::uint8_t date[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
  std::copy(std::begin(date), std::end(date), bytes.begin() + off::kDate);
  store_le32(&bytes[off::kPasswordCheck], header.password_check);
  store_le32(&bytes[off::kCompression], header.compression);
  store_le32(&bytes[off::kHeaderCheck], header.header_check);
  return bytes;
}

ImageHeader decode_header(std::span<const std::uint8_t, kHeaderSize> bytes) {
  namespace off = header_offset;
  ImageHeader header;
  header.magic = load_le32(&bytes[off::kMagic]);
  header.version = load_le16(&bytes[off::kVersion]);
  header.image_type = load_le16(&bytes[off::kImageType]);
  std::copy_n(bytes.begin() + off::kToc, kTocSize, header.toc.begin());
  std::copy_n(bytes.begin() + off::kTitle, kTextFieldSize, header.title.begin());
  std::copy_n(bytes.begin() + off::kMaker, kTextFieldSize, header.maker.begin());
  const std::uint8_t* date = &bytes[off::kDate];
  header.date = {date[0], date[1], date[2], date[3], date[4], date[5]};
  header.password_check = load_le32(&bytes[off::kPasswordCheck]);
  header.compression = load_le32(&bytes[off::kCompression]);
  header.header_check = load_le32(&bytes[off::kHeaderCheck]);
  return header;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  return reflected_crc(kCrcTable, 0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu;
}

std::uint32_t compute_header_check(std::span<const std::uint8_t, kHeaderSize> bytes) {
  HeaderBytes copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  store_le32(&copy[header_offset::kHeaderCheck], 0);
  return crc32(copy);
}

void seal_header(HeaderBytes& bytes) {
  store_le32(&bytes[header_offset::kHeaderCheck], compute_header_check(bytes));
}

bool header_is_valid(std::span<const std::uint8_t, kHeaderSize> bytes, VersionRule rule) {
  if (load_le32(&bytes[header_offset::kMagic]) != kMagic) return false;
  if (rule == VersionRule::Require && load_le16(&bytes[header_offset::kVersion]) != kVersion) {
    return false;
  }
  return load_le32(&bytes[header_offset::kHeaderCheck]) == compute_header_check(bytes);
}

std::uint32_t password_check_of(const char* password) {
  if (password == nullptr || *password == '\0') return 0;
  const std::uint32_t crc =
      crc32({reinterpret_cast<const std::uint8_t*>(password), std::strlen(password)});
  return crc == 0 ? 1 : crc;
}

bool password_accepted(std::uint32_t stored, const char* password) {
  if (stored == 0) return true;
  if (password == nullptr) return false;
  // An empty password has CRC 0, taken as 1 like every other zero CRC.
  const std::uint32_t crc =
      crc32({reinterpret_cast<const std::uint8_t*>(password), std::strlen(password)});
  return (crc == 0 ? 1 : crc) == stored;
}

TextField make_text_field(const char* text, const char* fallback) {
  TextField field{};
  const char* source = (text != nullptr && *text != '\0') ? text : fallback;
  // A text of 16 bytes or more fills the field and has no terminator in the header.
  const std::size_t length = utf8_cut_length(source, kTextFieldSize);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(source), length, field.begin());
  return field;
}

std::size_t sector_size_of(std::uint16_t image_type) {
  return image_type == static_cast<std::uint16_t>(ImageType::Audio) ? kAudioSectorSize
                                                                    : kDataSectorSize;
}

std::size_t block_size_of(std::uint16_t image_type) {
  return kSectorsPerBlock * sector_size_of(image_type);
}

bool stored_length_is_valid(std::uint32_t stored_length, std::size_t block_size) {
  return stored_length == kRawBlockMark || stored_length < block_size;
}

std::optional<std::size_t> decompress_block(std::span<const std::uint8_t> compressed,
                                            std::span<std::uint8_t> out) {
  return decode_lzo1x(compressed, out);
}

}  // namespace grelm::image
