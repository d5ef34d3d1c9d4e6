// Byte-by-byte construction of test images.
#include "tests/ios/cdfs/image_builder.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "facts/byte_order.h"

namespace grelm::cdfs::testing {
namespace {

// Assembles ISO 9660 structures in memory for tests. The entry builders nest through join and
// susp_entry into the system use bytes of a Record, record_bytes turns that Record into its
// on-disc form, and ImageBuilder places the result in a zero-filled buffer through put. Field
// values are written as given; only sizes are checked, so an oversized record or entry throws, as
// does a write past the image. Pieces can be placed in whatever order, but a later write replaces
// what an earlier one left at the same bytes.
constexpr std::size_t kSector = 2048;

using Sector = std::array<std::uint8_t, kSector>;

// Little-endian copy first, then big-endian, four bytes in all: 2048 becomes 00 08 08 00.
void put_both16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  store_le16(out.data() + at, value);
  store_be16(out.data() + at + 2, value);
}

// Takes eight bytes from `at`, so the next field starts at `at` + 8: 20 becomes 14 00 00 00 00 00
// 00 14.
void put_both32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  store_le32(out.data() + at, value);
  store_be32(out.data() + at + 4, value);
}

Bytes both32(std::uint32_t value) {
  std::array<std::uint8_t, 8> out{};
  put_both32(out, 0, value);
  return Bytes(out.begin(), out.end());
}

// Starts a descriptor of the given type.
Sector descriptor(std::uint8_t type) {
  Sector out{};
  out[0] = type;
  std::copy_n("CD001", 5, out.begin() + 1);
  out[6] = 1;
  return out;
}

}  // namespace

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A single zero byte is how ISO 9660 spells "."; a single one byte, as in parent_record, spells
// "..".
Record self_record(std::uint32_t extent, std::uint32_t length, Bytes system_use) {
  return {{0}, extent, length, kDirectoryFlag, std::move(system_use)};
}

Record parent_record(std::uint32_t extent, std::uint32_t length) {
  return {{1}, extent, length, kDirectoryFlag, {}};
}

Record file_record(std::string_view identifier, std::uint32_t extent, std::uint32_t length,
                   Bytes system_use) {
  return {text(identifier), extent, length, 0, std::move(system_use)};
}

Record directory_record(std::string_view identifier, std::uint32_t extent, std::uint32_t length,
                        Bytes system_use) {
  return {text(identifier), extent, length, kDirectoryFlag, std::move(system_use)};
}

Bytes record_bytes(const Record& record) {
  // The fixed part is 33 bytes, so an even-length identifier needs a pad byte to start the system
  // use area on an even offset. Seven characters put it at 40 with no padding; eight put it at 42
  // with one.
  const std::size_t padding = record.identifier.size() % 2 == 0 ? 1 : 0;
  const std::size_t size = 33 + record.identifier.size() + padding + record.system_use.size();
  // Must come before the copies: `out` holds 255 bytes and the length field is one byte, so a
  // longer record would overrun the one and wrap the other.
  if (size > 255) throw std::length_error("directory record too long");
  std::array<std::uint8_t, 255> out{};
  out[0] = static_cast<std::uint8_t>(size);
  put_both32(out, 2, record.extent);
  put_both32(out, 10, record.length);
  std::copy(record.recorded.begin(), record.recorded.end(), out.begin() + 18);
  out[25] = record.flags;
  // Volume sequence number: the extent lies on the first volume of the set.
  put_both16(out, 28, 1);
  out[32] = static_cast<std::uint8_t>(record.identifier.size());
  std::copy(record.identifier.begin(), record.identifier.end(), out.begin() + 33);
  std::copy(record.system_use.begin(), record.system_use.end(),
            out.begin() + static_cast<std::ptrdiff_t>(33 + record.identifier.size() + padding));
  return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes susp_entry(std::string_view signature, const Bytes& data) {
  // The length byte counts the four-byte header too. With 252 bytes of data it would wrap to 0,
  // but the check below looks at the real size and throws before such an entry gets out.
  Bytes out = join({text(signature), {static_cast<std::uint8_t>(4 + data.size()), 1}, data});
  if (out.size() > 255) throw std::length_error("system use entry too long");
  return out;
}

Bytes sp_entry(std::uint8_t skip) { return susp_entry("SP", {0xBE, 0xEF, skip}); }

Bytes er_entry(std::string_view id) {
  // Identifier, descriptor and source lengths, then the extension version. Descriptor and source
  // stay empty, so the identifier is the only text that follows.
  return susp_entry("ER", join({{static_cast<std::uint8_t>(id.size()), 0, 0, 1}, text(id)}));
}

Bytes ce_entry(std::uint32_t block, std::uint32_t offset, std::uint32_t length) {
  return susp_entry("CE", join({both32(block), both32(offset), both32(length)}));
}

Bytes nm_entry(std::string_view name, std::uint8_t flags) {
  return susp_entry("NM", join({{flags}, text(name)}));
}

Bytes px_entry(std::uint32_t mode, std::uint32_t links) {
  // User and group are both zero. Four eight-byte fields and the header make 36 bytes.
  return susp_entry("PX", join({both32(mode), both32(links), both32(0), both32(0)}));
}

Bytes cl_entry(std::uint32_t block) { return susp_entry("CL", both32(block)); }

Bytes re_entry() { return susp_entry("RE", {}); }

Bytes rock_ridge_root_entries() { return join({sp_entry(), er_entry("RRIP_1991A")}); }

ImageBuilder::ImageBuilder(std::uint32_t sectors) : image_(std::size_t{sectors} * kSector, 0) {}

void ImageBuilder::descriptors(std::uint32_t root_lba, std::uint32_t root_length,
                               std::uint16_t block_size) {
  Sector primary = descriptor(1);
  // The volume identifier is a 32-byte field padded with spaces, so the fill has to come before
  // the name is laid over its start.
  std::fill_n(primary.begin() + 40, 32, ' ');
  std::copy_n("TESTVOL", 7, primary.begin() + 40);
  // Volume size in logical blocks, not sectors: 40 sectors with 512-byte blocks give 160.
  // `block_size` must not be zero.
  put_both32(primary, 80, static_cast<std::uint32_t>(image_.size() / block_size));
  put_both16(primary, 128, block_size);
  const Bytes root = record_bytes(self_record(root_lba, root_length));
  // The root record has a one-byte identifier and no system use, so it is exactly the 34 bytes
  // reserved for it here.
  std::copy(root.begin(), root.begin() + 34, primary.begin() + 156);
  put(16 * kSector, primary);

  put(17 * kSector, descriptor(255));
}

void ImageBuilder::directory(std::uint32_t lba, const std::vector<Record>& records) {
  std::uint64_t at = std::uint64_t{lba} * kSector;
  for (const Record& record : records) {
    const Bytes bytes = record_bytes(record);
    // A record may end exactly at a sector boundary but not cross it. With 18 bytes left, a
    // 34-byte record moves to the next sector, and the gap keeps what the image already held,
    // zeros unless something was put there.
    if (at % kSector + bytes.size() > kSector) at = (at / kSector + 1) * kSector;
    put(at, bytes);
    at += bytes.size();
  }
}

void ImageBuilder::put(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  // Checked before copying, so a refused write leaves the image unchanged.
  if (position + bytes.size() > image_.size()) throw std::out_of_range("past the image");
  std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace grelm::cdfs::testing
