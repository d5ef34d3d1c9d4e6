// Reading the track entries of a CHD file's metadata.
#include "facts/disc/chd/chd_tracks.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "facts/byte_order.h"

namespace grelm::disc::chd {
namespace {

constexpr std::size_t kEntryHeaderSize = 16;
constexpr std::uint32_t kTrackTag = 0x43485432;      // CHT2
constexpr std::uint32_t kOldTrackTag = 0x43485452;   // CHTR
constexpr std::uint32_t kGdTrackTag = 0x43484744;    // CHGD
constexpr std::uint32_t kBinaryTocTag = 0x43484344;  // CHCD
// More entries than a disc has tracks and other notes: a chain that loops.
constexpr int kMaxEntries = 1000;
constexpr std::uint32_t kMaxEntryText = 1024;
constexpr std::uint32_t kTrackPadding = 4;

// The "KEY:VALUE" words of a track entry.
std::map<std::string, std::string, std::less<>> words_of(std::string_view text) {
  std::map<std::string, std::string, std::less<>> words;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    const std::size_t colon = word.find(':');
    if (colon != std::string_view::npos) {
      words.emplace(std::string(word.substr(0, colon)), std::string(word.substr(colon + 1)));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return words;
}

std::optional<std::uint32_t> number_of(const std::map<std::string, std::string, std::less<>>& words,
                                       std::string_view key, bool required) {
  const auto found = words.find(key);
  if (found == words.end()) return required ? std::nullopt : std::optional<std::uint32_t>(0);
  std::uint32_t value = 0;
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<TrackMode> mode_of(std::string_view type) {
  if (type == "AUDIO") return TrackMode::Audio;
  if (type == "MODE1") return TrackMode::Mode1Cooked;
  if (type == "MODE1_RAW") return TrackMode::Mode1Raw;
  return std::nullopt;
}

std::variant<ChdTrack, std::string> track_of(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  const auto words = words_of(text);
  const auto number = number_of(words, "TRACK", true);
  const auto frames = number_of(words, "FRAMES", true);
  const auto pregap = number_of(words, "PREGAP", false);
  const auto postgap = number_of(words, "POSTGAP", false);
  const auto type = words.find("TYPE");
  if (!number || !frames || !pregap || !postgap || type == words.end()) {
    return "a track entry of its metadata cannot be read: " + std::string(text);
  }
  const std::string name = "track " + std::to_string(*number);
  const std::optional<TrackMode> mode = mode_of(type->second);
  if (!mode) {
    return name + " is of type " + type->second +
           ", which is none of AUDIO, MODE1 and MODE1_RAW that these discs hold";
  }
  const auto pregap_type = words.find("PGTYPE");
  ChdTrack track;
  track.number = *number;
  track.mode = *mode;
  track.frames = *frames;
  track.pregap = *pregap;
  track.pregap_kept = pregap_type != words.end() && pregap_type->second.starts_with('V');
  track.postgap = *postgap;
  if (track.pregap_kept && track.pregap > track.frames) {
    return name + " keeps a pregap longer than its frames";
  }
  return track;
}

}  // namespace

std::variant<std::vector<ChdTrack>, std::string> read_tracks(const Header& header,
                                                             const ReadAt& read) {
  std::vector<ChdTrack> tracks;
  std::uint64_t frame = 0;
  std::uint64_t next = header.meta_offset;
  for (int entries = 0; next != 0; ++entries) {
    if (entries == kMaxEntries) return "its metadata loops";
    std::array<std::uint8_t, kEntryHeaderSize> top{};
    if (!read(next, top)) return "its metadata is cut short";
    const std::uint32_t tag = load_be32(&top[0]);
    const std::uint32_t length = load_be24(&top[5]);
    const std::uint64_t data_at = next + kEntryHeaderSize;
    next = load_be64(&top[8]);
    if (tag == kGdTrackTag || tag == kBinaryTocTag) {
      return "its tracks are described by " + tag_text(tag) +
             " metadata, of a GD-ROM or an old CHD version, which is not read";
    }
    if (tag != kTrackTag && tag != kOldTrackTag) continue;
    if (length > kMaxEntryText) return "a track entry of its metadata is too long";
    std::string text(length, '\0');
    if (!read(data_at, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
      return "its metadata is cut short";
    }
    auto parsed = track_of(text);
    if (auto* fault = std::get_if<std::string>(&parsed)) return std::move(*fault);
    ChdTrack& track = tracks.emplace_back(std::get<ChdTrack>(parsed));
    track.first_frame = frame;
    frame += track.frames + (kTrackPadding - track.frames % kTrackPadding) % kTrackPadding;
  }
  if (tracks.empty()) return "its metadata describes no CD track";
  const ChdTrack& last = tracks.back();
  if (last.first_frame + last.frames > header.logical_bytes / kFrameBytes) {
    return "its tracks have more frames than its data holds";
  }
  return tracks;
}

}  // namespace grelm::disc::chd
