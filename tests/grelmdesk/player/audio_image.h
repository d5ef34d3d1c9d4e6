// Image files for the player tests: an audio image whose tracks follow one another with given
// lengths, holding numbered sectors, and a data image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grelmdesk::test {

class DiscSectors {
 public:
  DiscSectors(std::vector<std::uint32_t> lengths, std::vector<std::uint8_t> bytes);
  // The raw bytes of tracks `first` to `last` (zero-based, inclusive).
  std::vector<std::uint8_t> tracks(int first, int last) const;
  std::uint32_t start(int track) const;
  std::uint32_t length(int track) const { return lengths_.at(static_cast<std::size_t>(track)); }

 private:
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint8_t> bytes_;
};

DiscSectors write_audio_image(const std::string& path, const std::vector<std::uint32_t>& lengths);
void write_data_image(const std::string& path);

}  // namespace grelmdesk::test
