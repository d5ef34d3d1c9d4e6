// CD-Text, the titles an audio disc carries in its lead-in, as READ TOC format 5 answers them: a
// 4-byte header (big-endian length of what follows it, two reserved bytes), then 18-byte packs.
// A pack is its type, a track number, a sequence number, a byte of block number and character
// position, 12 bytes of text and a CRC-16 (x^16 + x^12 + x^5 + 1, stored inverted, big-endian)
// of the 16 bytes before it. Texts end in a zero byte and run on from pack to pack; a text that
// is a tab is the same as the text before it. The three size packs (0x8F) of a block name its
// character code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grelm::cdtext {

inline constexpr std::size_t kAnswerHeaderSize = 4;
inline constexpr std::size_t kPackSize = 18;
inline constexpr std::size_t kTextOffset = 4;
inline constexpr std::size_t kTextSize = 12;
inline constexpr std::size_t kCrcOffset = 16;
// Eight blocks of at most 256 packs each.
inline constexpr std::size_t kMaxPacks = 8 * 256;
inline constexpr std::size_t kMaxAnswerSize = kAnswerHeaderSize + kMaxPacks * kPackSize;

namespace pack_type {
inline constexpr std::uint8_t kTitle = 0x80;
inline constexpr std::uint8_t kPerformer = 0x81;
inline constexpr std::uint8_t kSizeInfo = 0x8F;
}  // namespace pack_type

// Pack byte 1: the track number, with an extension flag above it.
inline constexpr std::uint8_t kExtensionFlag = 0x80;
inline constexpr std::uint8_t kTrackMask = 0x7F;
// Pack byte 3: double-byte characters, the block number, the characters of the text in progress
// that earlier packs hold (15: fifteen or more).
inline constexpr std::uint8_t kDoubleByteFlag = 0x80;
inline constexpr unsigned kBlockShift = 4;
inline constexpr std::uint8_t kBlockMask = 0x07;
inline constexpr std::uint8_t kPositionMask = 0x0F;
inline constexpr std::uint8_t kPositionMany = 15;

inline constexpr char kSameAsPrevious = '\t';
inline constexpr std::uint8_t kLastTrack = 99;

// The 36 text bytes of a block's three size packs, whose track numbers are 0, 1 and 2.
namespace size_info {
inline constexpr std::size_t kCharacterCode = 0;
inline constexpr std::size_t kFirstTrack = 1;
inline constexpr std::size_t kLastTrack = 2;
inline constexpr std::size_t kPackCounts = 4;      // a byte for each pack type from 0x80 on
inline constexpr std::size_t kLastSequences = 20;  // a byte for each block
inline constexpr std::size_t kLanguages = 28;      // a byte for each block
inline constexpr std::size_t kSize = 36;
inline constexpr std::uint8_t kPackCount = 3;
}  // namespace size_info

namespace character_code {
inline constexpr std::uint8_t kIso8859_1 = 0x00;
inline constexpr std::uint8_t kAscii = 0x01;
}  // namespace character_code

// The CRC as a pack stores it, of the pack's first 16 bytes.
std::uint16_t pack_crc(std::span<const std::uint8_t, kCrcOffset> pack);

// A disc's titles and performers, UTF-8; empty where the disc gives none.
struct DiscTitles {
  std::string album;
  std::string performer;  // the disc's
  struct Track {
    std::string title;
    std::string performer;  // empty: the disc's
  };
  std::vector<Track> tracks;  // by track number from 1; missing ones have no titles

  const Track* track(int number) const;
  bool empty() const;
};

// The titles and performers of block 0 from a READ TOC format 5 answer. Packs whose CRC does
// not match are left out, and so is every text they held part of. Only single-byte blocks in
// ISO 8859-1 or ASCII are read: a block of double-byte characters (MS-JIS and the others) gives
// no titles.
DiscTitles parse_cd_text(std::span<const std::uint8_t> answer);

}  // namespace grelm::cdtext
