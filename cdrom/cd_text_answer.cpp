// Writing CD-Text packs.
#include "cdrom/cd_text_answer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "facts/byte_order.h"
#include "facts/latin1.h"

namespace grelm::platform {
namespace {

constexpr std::size_t kPacksPerBlock = 256;
namespace size_info = cdtext::size_info;

constexpr std::uint8_t kEnglish = 0x09;  // the sheet names no language

struct Text {
  std::uint8_t track = 0;
  std::string latin1;
};

// The texts of one pack type end to end, each with its zero byte, and where each begins.
struct TextRun {
  std::string bytes;
  std::vector<std::size_t> starts;
  std::vector<std::uint8_t> tracks;
};

TextRun run_of(const std::vector<Text>& texts) {
  TextRun run;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    run.starts.push_back(run.bytes.size());
    run.tracks.push_back(texts[k].track);
    // A track's text like the track's before it is a tab; the disc's text is not repeated so.
    const bool repeated =
        k >= 2 && !texts[k].latin1.empty() && texts[k].latin1 == texts[k - 1].latin1;
    run.bytes += repeated ? std::string(1, cdtext::kSameAsPrevious) : texts[k].latin1;
    run.bytes.push_back('\0');
  }
  return run;
}

// A pack before its sequence number and CRC.
struct Draft {
  std::uint8_t type = 0;
  std::uint8_t track = 0;
  std::uint8_t position = 0;
  std::string text;  // at most 12 bytes, the rest zero
};

void append_pack(std::vector<std::uint8_t>& out, const Draft& draft, std::uint8_t sequence) {
  std::array<std::uint8_t, cdtext::kPackSize> pack{};
  pack[0] = draft.type;
  pack[1] = draft.track;
  pack[2] = sequence;
  pack[3] = draft.position;
  std::copy(draft.text.begin(), draft.text.end(), pack.begin() + cdtext::kTextOffset);
  store_be16(&pack[cdtext::kCrcOffset],
             cdtext::pack_crc(std::span(pack).first<cdtext::kCrcOffset>()));
  out.insert(out.end(), pack.begin(), pack.end());
}

// The run cut into packs: each names the text its first byte belongs to and how many of that
// text's characters came before it.
void cut_into_packs(std::uint8_t type, const TextRun& run, std::vector<Draft>& drafts) {
  for (std::size_t at = 0; at < run.bytes.size(); at += cdtext::kTextSize) {
    const auto k = static_cast<std::size_t>(
        std::upper_bound(run.starts.begin(), run.starts.end(), at) - run.starts.begin() - 1);
    const auto position =
        static_cast<std::uint8_t>(std::min<std::size_t>(at - run.starts[k], cdtext::kPositionMany));
    drafts.push_back({type, run.tracks[k], position, run.bytes.substr(at, cdtext::kTextSize)});
  }
}

// The text as the packs hold it, or empty when they cannot: beyond ISO 8859-1, or holding a
// zero byte (which would end it early and give the rest to the next track) or being a lone tab
// (which would read as the text before it).
std::string latin1_or_empty(const std::string& utf8) {
  std::string text = latin1_of_utf8(utf8).value_or("");
  if (text.find('\0') != std::string::npos || text == std::string(1, cdtext::kSameAsPrevious)) {
    return "";
  }
  return text;
}

}  // namespace

std::vector<std::uint8_t> cd_text_answer(const cdtext::DiscTitles& titles, std::uint8_t first_track,
                                         std::uint8_t last_track) {
  std::vector<Text> title_texts{{0, latin1_or_empty(titles.album)}};
  std::vector<Text> performer_texts{{0, latin1_or_empty(titles.performer)}};
  for (int number = first_track; number <= last_track; ++number) {
    const cdtext::DiscTitles::Track* track = titles.track(number);
    const auto track_number = static_cast<std::uint8_t>(number);
    title_texts.push_back({track_number, track ? latin1_or_empty(track->title) : ""});
    const std::string& performer =
        track && !track->performer.empty() ? track->performer : titles.performer;
    performer_texts.push_back({track_number, latin1_or_empty(performer)});
  }

  std::array<std::uint8_t, size_info::kSize> sizes{};
  std::vector<Draft> drafts;
  for (const auto& [type, texts] : {std::pair{cdtext::pack_type::kTitle, &title_texts},
                                    std::pair{cdtext::pack_type::kPerformer, &performer_texts}}) {
    if (std::all_of(texts->begin(), texts->end(), [](const Text& t) { return t.latin1.empty(); })) {
      continue;
    }
    const std::size_t before = drafts.size();
    cut_into_packs(type, run_of(*texts), drafts);
    sizes[size_info::kPackCounts + (type - cdtext::pack_type::kTitle)] =
        static_cast<std::uint8_t>(std::min<std::size_t>(drafts.size() - before, 0xFF));
  }
  if (drafts.empty() || drafts.size() + size_info::kPackCount > kPacksPerBlock) return {};

  sizes[size_info::kCharacterCode] = cdtext::character_code::kIso8859_1;
  sizes[size_info::kFirstTrack] = first_track;
  sizes[size_info::kLastTrack] = last_track;
  sizes[size_info::kPackCounts + (cdtext::pack_type::kSizeInfo - cdtext::pack_type::kTitle)] =
      size_info::kPackCount;
  sizes[size_info::kLastSequences] =
      static_cast<std::uint8_t>(drafts.size() + size_info::kPackCount - 1);
  sizes[size_info::kLanguages] = kEnglish;
  const std::string size_bytes(sizes.begin(), sizes.end());
  for (std::uint8_t part = 0; part < size_info::kPackCount; ++part) {
    drafts.push_back({cdtext::pack_type::kSizeInfo, part, 0,
                      size_bytes.substr(part * cdtext::kTextSize, cdtext::kTextSize)});
  }

  // The length counts the bytes after itself.
  std::vector<std::uint8_t> answer(cdtext::kAnswerHeaderSize);
  store_be16(answer.data(), static_cast<std::uint16_t>(drafts.size() * cdtext::kPackSize + 2));
  for (std::size_t sequence = 0; sequence < drafts.size(); ++sequence) {
    append_pack(answer, drafts[sequence], static_cast<std::uint8_t>(sequence));
  }
  return answer;
}

}  // namespace grelm::platform
