// Reading CD-Text packs.
#include "facts/cd_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "facts/byte_order.h"
#include "facts/latin1.h"

namespace grelm::cdtext {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

using Pack = std::span<const std::uint8_t, kPackSize>;
// The texts of one pack type by track number (0: the disc), in the block's character code;
// nothing where no intact packs gave the whole text.
using RawTexts = std::array<std::optional<std::string>, kLastTrack + 1>;

bool intact(Pack pack) {
  return load_be16(&pack[kCrcOffset]) == pack_crc(pack.first<kCrcOffset>());
}

std::uint8_t block_of(Pack pack) { return (pack[3] >> kBlockShift) & kBlockMask; }

// Collects one pack type's texts: each pack continues the text the previous one left open
// (its track number and character position say which, and how far it had come) and then starts
// the texts of the next tracks. A text whose earlier part is missing is dropped.
class TextCollector {
 public:
  explicit TextCollector(std::uint8_t first_track) : first_track_(first_track) {}

  void add(Pack pack) {
    const std::uint8_t sequence = pack[2];
    std::uint8_t track = pack[1] & kTrackMask;
    const std::uint8_t position = pack[3] & kPositionMask;
    const auto* text = reinterpret_cast<const char*>(&pack[kTextOffset]);
    std::string_view rest(text, kTextSize);
    std::optional<Open> open = std::exchange(open_, std::nullopt);
    if (position != 0) {
      // The pack begins inside a text: the one left open, when the pack follows on from it.
      const bool follows = open && open->track == track &&
                           static_cast<std::uint8_t>(open->sequence + 1) == sequence &&
                           (position == kPositionMany ? open->text.size() >= kPositionMany
                                                      : open->text.size() == position);
      const std::size_t end = rest.find('\0');
      if (follows) open->text.append(rest.substr(0, end));
      if (end == std::string_view::npos) {
        if (follows) {
          open->sequence = sequence;
          open_ = std::move(open);
        }
        return;
      }
      if (follows) store(track, std::move(open->text));
      rest.remove_prefix(end + 1);
      track = next(track);
    }
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      if (end == std::string_view::npos) {
        open_ = Open{track, sequence, std::string(rest)};
        return;
      }
      store(track, std::string(rest.substr(0, end)));
      rest.remove_prefix(end + 1);
      track = next(track);
    }
  }

  // The texts, each tab replaced by the text before it.
  RawTexts finish() {
    for (std::size_t k = 0; k < texts_.size(); ++k) {
      if (texts_[k] && *texts_[k] == std::string_view(&kSameAsPrevious, 1)) {
        texts_[k] = k == 0 ? std::nullopt : texts_[k == first_track_ ? 0 : k - 1];
      }
    }
    return std::move(texts_);
  }

 private:
  struct Open {
    std::uint8_t track = 0;
    std::uint8_t sequence = 0;
    std::string text;
  };

  // The disc's text is followed by the first track's.
  std::uint8_t next(std::uint8_t track) const {
    return track == 0 ? first_track_ : static_cast<std::uint8_t>(track + 1);
  }

  void store(std::uint8_t track, std::string text) {
    if (track <= kLastTrack) texts_[track] = std::move(text);
  }

  std::uint8_t first_track_;
  RawTexts texts_;
  std::optional<Open> open_;
};

std::string utf8_of(const std::string& text, std::uint8_t code) {
  if (code == character_code::kIso8859_1) return utf8_of_latin1(text);
  // Seven-bit text: a byte past 0x7F is no character of it.
  std::string ascii = text;
  std::replace_if(
      ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }, '?');
  return ascii;
}

}  // namespace

std::uint16_t pack_crc(std::span<const std::uint8_t, kCrcOffset> pack) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : pack) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1);
    }
  }
  return static_cast<std::uint16_t>(~crc);
}

const DiscTitles::Track* DiscTitles::track(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > tracks.size()) return nullptr;
  return &tracks[static_cast<std::size_t>(number) - 1];
}

bool DiscTitles::empty() const {
  return album.empty() && performer.empty() &&
         std::all_of(tracks.begin(), tracks.end(),
                     [](const Track& t) { return t.title.empty() && t.performer.empty(); });
}

DiscTitles parse_cd_text(std::span<const std::uint8_t> answer) {
  DiscTitles titles;
  if (answer.size() < kAnswerHeaderSize) return titles;
  // The length counts the bytes after itself.
  const std::size_t end = std::min<std::size_t>(answer.size(), load_be16(answer.data()) + 2u);
  std::vector<Pack> packs;
  for (std::size_t at = kAnswerHeaderSize; at + kPackSize <= end; at += kPackSize) {
    const Pack pack = answer.subspan(at).first<kPackSize>();
    if (!intact(pack) || block_of(pack) != 0 || (pack[1] & kExtensionFlag) != 0) continue;
    if ((pack[3] & kDoubleByteFlag) != 0) return titles;
    packs.push_back(pack);
  }
  // Without its size packs a block is taken as ISO 8859-1 from track 1.
  std::uint8_t code = character_code::kIso8859_1;
  std::uint8_t first_track = 1;
  for (const Pack pack : packs) {
    if (pack[0] != pack_type::kSizeInfo || pack[1] != 0) continue;
    code = pack[kTextOffset + size_info::kCharacterCode];
    first_track =
        std::clamp<std::uint8_t>(pack[kTextOffset + size_info::kFirstTrack], 1, kLastTrack);
  }
  if (code != character_code::kIso8859_1 && code != character_code::kAscii) return titles;

  TextCollector title_packs(first_track);
  TextCollector performer_packs(first_track);
  for (const Pack pack : packs) {
    if (pack[0] == pack_type::kTitle) title_packs.add(pack);
    if (pack[0] == pack_type::kPerformer) performer_packs.add(pack);
  }
  const RawTexts title_texts = title_packs.finish();
  const RawTexts performer_texts = performer_packs.finish();
  auto text = [code](const RawTexts& texts, std::size_t k) {
    return texts[k] ? utf8_of(*texts[k], code) : std::string();
  };
  titles.album = text(title_texts, 0);
  titles.performer = text(performer_texts, 0);
  for (std::size_t k = 1; k <= kLastTrack; ++k) {
    DiscTitles::Track track{text(title_texts, k), text(performer_texts, k)};
    if (track.title.empty() && track.performer.empty()) continue;
    titles.tracks.resize(k);
    titles.tracks[k - 1] = std::move(track);
  }
  return titles;
}

}  // namespace grelm::cdtext
