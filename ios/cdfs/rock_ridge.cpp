// Interpretation of the Rock Ridge entries of one record.
#include "ios/cdfs/rock_ridge.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ios/cdfs/file_names.h"
#include "ios/cdfs/iso_fields.h"
#include "ios/cdfs/susp.h"

namespace grelm::cdfs {
namespace {

constexpr std::size_t kPosixAttributesSize = 32;  // mode, links, user, group
constexpr std::size_t kLinksOffset = 8;
constexpr std::size_t kLocationSize = 8;

enum NameFlag : std::uint8_t { kNameCurrent = 0x02, kNameParent = 0x04 };
enum ComponentFlag : std::uint8_t {
  kComponentContinues = 0x01,
  kComponentCurrent = 0x02,
  kComponentParent = 0x04,
  kComponentRoot = 0x08,
};
enum TimeFlag : std::uint8_t {
  kTimeModified = 0x02,
  kTimeAccessed = 0x04,
  kTimeChanged = 0x08,
  kTimeLongForm = 0x80,
};
constexpr int kRecordedTimeKinds = 7;

constexpr std::array<std::string_view, 3> kExtensionIds = {"RRIP_1991A", "IEEE_P1282", "IEEE_1282"};
constexpr std::array<std::string_view, 6> kRockRidgeSignatures = {"PX", "NM", "TF",
                                                                  "SL", "PN", "RR"};

class Collector {
 public:
  void add(const SuspEntry& entry) {
    if (entry.is("NM")) {
      add_name(entry.data);
    } else if (entry.is("PX")) {
      add_posix(entry.data);
    } else if (entry.is("TF")) {
      add_times(entry.data);
    } else if (entry.is("SL")) {
      add_link(entry.data);
    } else if (entry.is("CL")) {
      out_.child_link = location(entry.data);
    } else if (entry.is("RE")) {
      out_.relocated = true;
    }
  }

  RockRidge finish() {
    if (name_ok_ && !name_.empty()) out_.name = std::move(name_);
    if (link_ok_ && !link_.empty()) out_.link_target = std::move(link_);
    return std::move(out_);
  }

 private:
  static std::optional<std::uint32_t> location(std::span<const std::uint8_t> data) {
    if (data.size() < kLocationSize) return std::nullopt;
    return load_both32(data, 0);
  }

  void add_name(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    if (data[0] & (kNameCurrent | kNameParent)) name_ok_ = false;
    append(name_, data.subspan(1), kMaxNameBytes, name_ok_);
  }

  void add_posix(std::span<const std::uint8_t> data) {
    if (data.size() < kPosixAttributesSize) return;
    out_.mode = load_both32(data, 0);
    out_.links = load_both32(data, kLinksOffset);
  }

  void add_times(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const std::uint8_t flags = data[0];
    const std::size_t size = (flags & kTimeLongForm) ? kLongTimeSize : kShortTimeSize;
    std::size_t at = 1;
    for (int kind = 0; kind < kRecordedTimeKinds; ++kind) {
      const auto bit = static_cast<std::uint8_t>(1u << kind);
      if ((flags & bit) == 0) continue;
      if (data.size() - at < size) return;
      const std::span<const std::uint8_t> stamp = data.subspan(at, size);
      at += size;
      const std::optional<Timestamp> time = size == kLongTimeSize
                                                ? decode_long_time(stamp.first<kLongTimeSize>())
                                                : decode_short_time(stamp.first<kShortTimeSize>());
      if (bit == kTimeModified) out_.modified = time;
      if (bit == kTimeAccessed) out_.accessed = time;
      if (bit == kTimeChanged) out_.changed = time;
    }
  }

  // Components are joined by '/', except where one continues in the next.
  void add_link(std::span<const std::uint8_t> data) {
    std::size_t at = 1;  // past the entry's flags
    while (data.size() >= at + 2) {
      const std::uint8_t flags = data[at];
      const std::size_t length = data[at + 1];
      if (data.size() - at - 2 < length) {
        link_ok_ = false;
        return;
      }
      const std::span<const std::uint8_t> content = data.subspan(at + 2, length);
      at += 2 + length;
      if (!link_continues_ && !link_.empty() && link_.back() != '/') {
        append(link_, std::string_view("/"), kMaxLinkTargetBytes, link_ok_);
      }
      if (flags & kComponentRoot) {
        append(link_, std::string_view("/"), kMaxLinkTargetBytes, link_ok_);
      } else if (flags & kComponentParent) {
        append(link_, std::string_view(".."), kMaxLinkTargetBytes, link_ok_);
      } else if (flags & kComponentCurrent) {
        append(link_, std::string_view("."), kMaxLinkTargetBytes, link_ok_);
      } else {
        append(link_, content, kMaxLinkTargetBytes, link_ok_);
      }
      link_continues_ = (flags & kComponentContinues) != 0;
    }
  }

  // Appends unless that would make `to` longer than `limit`, which spoils it for good.
  template <typename Text>
  static void append(std::string& to, const Text& text, std::size_t limit, bool& ok) {
    if (text.size() > limit - std::min(limit, to.size())) {
      ok = false;
      return;
    }
    to.append(text.begin(), text.end());
  }

  RockRidge out_;
  std::string name_;
  bool name_ok_ = true;
  std::string link_;
  bool link_ok_ = true;
  bool link_continues_ = false;
};

bool names_rock_ridge(const SuspEntry& entry) {
  constexpr std::size_t kFixedSize = 4;  // lengths of identifier, description, source; version
  if (!entry.is("ER") || entry.data.size() < kFixedSize) return false;
  const std::size_t id_length = entry.data[0];
  if (entry.data.size() - kFixedSize < id_length) return false;
  const auto id = entry.data.subspan(kFixedSize, id_length);
  return std::any_of(kExtensionIds.begin(), kExtensionIds.end(), [&](std::string_view known) {
    return std::equal(id.begin(), id.end(), known.begin(), known.end());
  });
}

bool is_rock_ridge_entry(const SuspEntry& entry) {
  return std::any_of(kRockRidgeSignatures.begin(), kRockRidgeSignatures.end(),
                     [&](std::string_view signature) { return entry.is(signature); });
}

}  // namespace

ReadStatus read_rock_ridge(std::span<const std::uint8_t> area, const ByteReader& reader,
                           std::uint32_t block_size, RockRidge& out) {
  Collector collector;
  const ReadStatus status = walk_system_use(area, reader, block_size,
                                            [&](const SuspEntry& entry) { collector.add(entry); });
  out = collector.finish();
  return status;
}

ReadStatus detect_rock_ridge(std::span<const std::uint8_t> root_self_area, const ByteReader& reader,
                             std::uint32_t block_size, bool& present) {
  present = false;
  return walk_system_use(root_self_area, reader, block_size, [&](const SuspEntry& entry) {
    if (names_rock_ridge(entry) || is_rock_ridge_entry(entry)) present = true;
  });
}

}  // namespace grelm::cdfs
