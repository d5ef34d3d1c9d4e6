// The bounded walk over a system use area and its continuation areas.
#include "ios/cdfs/susp.h"

#include <algorithm>
#include <vector>

#include "ios/cdfs/iso_fields.h"

namespace grelm::cdfs {
namespace {

constexpr std::size_t kContinuationEntrySize = kSuspHeaderSize + 24;

struct Continuation {
  std::uint64_t position = 0;
  std::uint32_t length = 0;
};

// Visits the entries of one area; the continuation it names, if any.
std::optional<Continuation> walk_area(std::span<const std::uint8_t> area, std::uint32_t block_size,
                                      bool& terminated,
                                      const std::function<void(const SuspEntry&)>& visit) {
  std::optional<Continuation> next;
  std::size_t at = 0;
  while (area.size() - at >= kSuspHeaderSize) {
    const std::size_t length = area[at + 2];
    if (length < kSuspHeaderSize || length > area.size() - at) break;
    const SuspEntry entry{{area[at], area[at + 1]},
                          area.subspan(at + kSuspHeaderSize, length - kSuspHeaderSize)};
    at += length;
    if (entry.is("ST")) {
      terminated = true;
      break;
    }
    if (entry.is("CE")) {
      if (length >= kContinuationEntrySize) {
        next = Continuation{
            std::uint64_t{load_both32(entry.data, 0)} * block_size + load_both32(entry.data, 8),
            load_both32(entry.data, 16)};
      }
      continue;
    }
    visit(entry);
  }
  return next;
}

}  // namespace

std::optional<std::uint8_t> sharing_skip(std::span<const std::uint8_t> root_self_area) {
  constexpr std::size_t kSharingEntrySize = kSuspHeaderSize + 3;
  const auto& a = root_self_area;
  if (a.size() < kSharingEntrySize || a[0] != 'S' || a[1] != 'P' || a[2] < kSharingEntrySize ||
      a[4] != 0xBE || a[5] != 0xEF) {
    return std::nullopt;
  }
  return a[6];
}

ReadStatus walk_system_use(std::span<const std::uint8_t> area, const ByteReader& reader,
                           std::uint32_t block_size,
                           const std::function<void(const SuspEntry&)>& visit) {
  std::vector<std::uint8_t> continuation;
  std::size_t budget = kMaxContinuationBytes;
  bool terminated = false;
  for (std::size_t hops = 0;; ++hops) {
    const std::optional<Continuation> next = walk_area(area, block_size, terminated, visit);
    if (terminated || !next || hops == kMaxContinuations) return ReadStatus::kOk;
    const std::size_t length = std::min<std::size_t>(next->length, budget);
    if (length == 0) return ReadStatus::kOk;
    budget -= length;
    continuation.resize(length);
    const ReadStatus status = reader.read(next->position, continuation);
    if (status == ReadStatus::kIoError) return status;
    if (status == ReadStatus::kOutOfRange) return ReadStatus::kOk;
    area = continuation;
  }
}

}  // namespace grelm::cdfs
