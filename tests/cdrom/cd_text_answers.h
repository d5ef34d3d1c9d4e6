// CD-Text answers laid out by hand, pack by pack: type, track, sequence, block and character
// position, twelve text bytes, then the CRC, which was computed apart from the code under test
// (the CCITT CRC with a zero start, binascii.crc_hqx(pack[:16], 0), inverted).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "facts/cd_text.h"

namespace grelm::platform::testing {

// A READ TOC format 5 answer of the packs, given as hex, its length announced as it is.
inline std::vector<std::uint8_t> answer_of_packs(const std::vector<std::string>& packs) {
  std::vector<std::uint8_t> bytes(cdtext::kAnswerHeaderSize);
  for (const std::string& pack : packs) {
    std::istringstream hex(pack);
    unsigned value = 0;
    while (hex >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  }
  const std::size_t length = bytes.size() - 2;
  bytes[0] = static_cast<std::uint8_t>(length >> 8);
  bytes[1] = static_cast<std::uint8_t>(length);
  return bytes;
}

// The titles as one line, so a test can say what it expects: album/performer|title/performer|...
inline std::string titles_line(const cdtext::DiscTitles& titles) {
  std::string line = titles.album + "/" + titles.performer;
  for (const cdtext::DiscTitles::Track& track : titles.tracks) {
    line += "|" + track.title + "/" + track.performer;
  }
  return line;
}

// Album "Album" by "Band", track 1 "One", track 2 "Two": the second title runs into a second
// pack, the second track's performer is a tab, the block is ISO 8859-1 in English.
inline const std::vector<std::string> kTwoTrackPacks = {
    "80 00 00 00 41 6C 62 75 6D 00 4F 6E 65 00 54 77 F6 70",  // "Album" "One" "Tw
    "80 02 01 02 6F 00 00 00 00 00 00 00 00 00 00 00 EB F3",  // o"
    "81 00 02 00 42 61 6E 64 00 42 61 6E 64 00 09 00 0A 75",  // "Band" "Band" tab
    "8F 00 03 00 00 01 02 00 02 01 00 00 00 00 00 00 32 33",  // tracks 1 to 2, pack counts
    "8F 01 04 00 00 00 00 00 00 00 00 03 05 00 00 00 8F 5A",  // last sequence 5
    "8F 02 05 00 00 00 00 00 09 00 00 00 00 00 00 00 1C 80",  // English
};

}  // namespace grelm::platform::testing
