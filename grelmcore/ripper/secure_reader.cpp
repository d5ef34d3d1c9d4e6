// Reading a stretch again and again until every frame has two reads alike.
#include "grelmcore/ripper/secure_reader.h"

#include <algorithm>
#include <cstring>

#include "grelmcore/cdaccess/cd_commands.h"

namespace grelm::ripper {
namespace {

using FrameBytes = std::vector<std::uint8_t>;

std::string frame_list(const std::vector<std::uint32_t>& lbas) {
  std::string text;
  for (const std::uint32_t lba : lbas) text += (text.empty() ? "" : ", ") + std::to_string(lba);
  return text;
}

}  // namespace

bool SecureReader::read_once(std::uint32_t start, std::uint32_t count,
                             std::vector<std::uint8_t>& frames, std::vector<bool>& flags) {
  frame_reads_ += count;
  if (c2_ != C2::NotGiven) {
    const cd::ReadCdFields fields = cd::ReadCdFields::UserDataWithC2;
    const std::uint32_t size = cd::audio_frame_bytes(fields);
    raw_.resize(std::size_t{count} * size);
    if (cd::read_frames(handle_, start, count, raw_, fields)) {
      c2_ = C2::Given;
      frames.resize(std::size_t{count} * cd::kFrameSize);
      flags.assign(count, false);
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* frame = raw_.data() + std::size_t{k} * size;
        std::memcpy(frames.data() + std::size_t{k} * cd::kFrameSize, frame, cd::kFrameSize);
        const std::uint8_t* pointers = frame + cd::kFrameSize;
        flags[k] = std::any_of(pointers, pointers + (size - cd::kFrameSize),
                               [](std::uint8_t bits) { return bits != 0; });
      }
      return true;
    }
    // A drive that refuses the pointers on its first read is read without them from now on.
    if (c2_ == C2::Given) return false;
    c2_ = C2::NotGiven;
    frame_reads_ += count;
  }
  frames.resize(std::size_t{count} * cd::kFrameSize);
  flags.assign(count, false);
  return cd::read_frames(handle_, start, count, frames);
}

bool SecureReader::read(std::uint32_t start, std::uint32_t count, std::span<std::uint8_t> into,
                        std::vector<std::uint32_t>& suspicious, std::string& reason) {
  // Per frame: the reads that count for it, and whether it is confirmed or in doubt.
  std::vector<std::vector<FrameBytes>> seen(count);
  std::vector<bool> confirmed(count, false);
  std::vector<bool> doubted(count, false);
  // Counts one read of frame k; it confirms the frame when an earlier read gave the same bytes.
  const auto take = [&](std::uint32_t k, std::span<const std::uint8_t> frame, bool flagged) {
    if (flagged) {
      doubted[k] = true;
      return;
    }
    FrameBytes bytes(frame.begin(), frame.end());
    if (std::find(seen[k].begin(), seen[k].end(), bytes) != seen[k].end()) {
      confirmed[k] = true;
      std::memcpy(into.data() + std::size_t{k} * cd::kFrameSize, bytes.data(), cd::kFrameSize);
      return;
    }
    if (!seen[k].empty()) doubted[k] = true;
    seen[k].push_back(std::move(bytes));
  };
  std::vector<std::uint8_t> frames;
  std::vector<bool> flags;
  for (unsigned attempt = 0; attempt < kMostReads; ++attempt) {
    const auto first = std::find(confirmed.begin(), confirmed.end(), false);
    if (first == confirmed.end()) break;
    const auto from = static_cast<std::uint32_t>(first - confirmed.begin());
    const auto to = static_cast<std::uint32_t>(
        std::find(confirmed.rbegin(), confirmed.rend(), false).base() - confirmed.begin());
    if (read_once(start + from, to - from, frames, flags)) {
      for (std::uint32_t k = from; k < to; ++k) {
        const std::size_t at = std::size_t{k - from} * cd::kFrameSize;
        if (!confirmed[k]) take(k, std::span(frames).subspan(at, cd::kFrameSize), flags[k - from]);
      }
      continue;
    }
    // A stretch that fails is read frame by frame, so that one bad frame spoils no other.
    for (std::uint32_t k = from; k < to; ++k) {
      if (confirmed[k]) continue;
      if (read_once(start + k, 1, frames, flags)) {
        take(k, frames, flags[0]);
      } else {
        doubted[k] = true;
      }
    }
  }
  std::vector<std::uint32_t> unconfirmed;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!confirmed[k]) {
      unconfirmed.push_back(start + k);
    } else if (doubted[k]) {
      suspicious.push_back(start + k);
    }
  }
  if (unconfirmed.empty()) return true;
  reason = (unconfirmed.size() == 1 ? "frame " : "frames ") + frame_list(unconfirmed) +
           " could not be confirmed: no two of " + std::to_string(kMostReads) + " reads agreed";
  return false;
}

}  // namespace grelm::ripper
