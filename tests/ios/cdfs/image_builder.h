// Minimal ISO 9660 images built byte by byte, for the cases no mastering tool writes: records and
// system use entries whose lengths, extents and links lie.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace grelm::cdfs::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s);
Bytes join(std::initializer_list<Bytes> parts);

// 2001-09-09 01:46:40 UTC, which is 1,000,000,000 seconds after the epoch.
inline constexpr std::array<std::uint8_t, 7> kBillennium = {101, 9, 9, 1, 46, 40, 0};
inline constexpr std::int64_t kBillenniumSeconds = 1'000'000'000;

struct Record {
  Bytes identifier;
  std::uint32_t extent = 0;
  std::uint32_t length = 0;
  std::uint8_t flags = 0;
  Bytes system_use;
  std::array<std::uint8_t, 7> recorded = kBillennium;
};

inline constexpr std::uint8_t kDirectoryFlag = 0x02;
inline constexpr std::uint8_t kNotFinalFlag = 0x80;

Record self_record(std::uint32_t extent, std::uint32_t length, Bytes system_use = {});
Record parent_record(std::uint32_t extent, std::uint32_t length);
Record file_record(std::string_view identifier, std::uint32_t extent, std::uint32_t length,
                   Bytes system_use = {});
Record directory_record(std::string_view identifier, std::uint32_t extent, std::uint32_t length,
                        Bytes system_use = {});
Bytes record_bytes(const Record& record);

// System use entries, version 1.
Bytes susp_entry(std::string_view signature, const Bytes& data);
Bytes sp_entry(std::uint8_t skip = 0);
Bytes er_entry(std::string_view id);
Bytes ce_entry(std::uint32_t block, std::uint32_t offset, std::uint32_t length);
Bytes nm_entry(std::string_view name, std::uint8_t flags = 0);
Bytes px_entry(std::uint32_t mode, std::uint32_t links);
Bytes cl_entry(std::uint32_t block);
Bytes re_entry();
// The announcement Rock Ridge discs put on the root's "." record.
Bytes rock_ridge_root_entries();

class ImageBuilder {
 public:
  explicit ImageBuilder(std::uint32_t sectors);

  // The primary descriptor at sector 16, rooted at `root_lba`, and the terminator at 17.
  void descriptors(std::uint32_t root_lba, std::uint32_t root_length,
                   std::uint16_t block_size = 2048);
  // Records from the start of `lba` on, moved to the next sector where one would not fit.
  void directory(std::uint32_t lba, const std::vector<Record>& records);
  void put(std::uint64_t position, std::span<const std::uint8_t> bytes);

  const Bytes& image() const { return image_; }

 private:
  Bytes image_;
};

}  // namespace grelm::cdfs::testing
