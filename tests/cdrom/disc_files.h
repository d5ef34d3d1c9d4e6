// Small CUE/BIN discs written by tests: each sector's bytes tell its track and LBA, so a read of
// the wrong sector or of stale data shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace grelm::platform::testing {

struct TrackSpec {
  std::string mode;  // "AUDIO", "MODE1/2048" or "MODE1/2352"
  std::uint32_t frames;
};

inline std::uint32_t sector_bytes(const std::string& mode) {
  return mode == "MODE1/2048" ? 2048 : 2352;
}

// The byte at position `i` of sector `lba` as the disc files hold it.
inline std::uint8_t disc_byte(std::uint32_t lba, std::size_t i) {
  return static_cast<std::uint8_t>((lba * 7 + i * 13 + (i >> 8)) & 0xFF);
}

// Writes `name`.cue and one `name`.bin holding the tracks one after another; the sheet's path.
inline std::filesystem::path write_disc(const std::filesystem::path& folder,
                                        const std::string& name,
                                        const std::vector<TrackSpec>& tracks) {
  std::ofstream bin(folder / (name + ".bin"), std::ios::binary);
  std::ofstream cue(folder / (name + ".cue"));
  cue << "FILE \"" << name << ".bin\" BINARY\n";
  std::uint32_t lba = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    cue << "  TRACK " << (t < 9 ? "0" : "") << t + 1 << ' ' << tracks[t].mode << "\n";
    cue << "    INDEX 01 " << (lba / 4500 < 10 ? "0" : "") << lba / 4500 << ':'
        << (lba / 75 % 60 < 10 ? "0" : "") << lba / 75 % 60 << ':' << (lba % 75 < 10 ? "0" : "")
        << lba % 75 << "\n";
    const std::uint32_t size = sector_bytes(tracks[t].mode);
    std::vector<char> sector(size);
    for (std::uint32_t f = 0; f < tracks[t].frames; ++f, ++lba) {
      for (std::size_t i = 0; i < size; ++i) {
        // Raw data sectors carry their user data after the 16 bytes of sync and header.
        const std::size_t user = size == 2352 && tracks[t].mode != "AUDIO" ? i - 16 : i;
        sector[i] = static_cast<char>(disc_byte(lba, user));
      }
      bin.write(sector.data(), size);
    }
  }
  return folder / (name + ".cue");
}

}  // namespace grelm::platform::testing
