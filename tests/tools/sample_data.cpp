// Sample sector contents from fixed seeds.
#include "tests/tools/sample_data.h"

#include <random>

#include "facts/image_format.h"

namespace grelm::cli_test {
namespace {

void fill_text(std::uint8_t* out, std::size_t length, std::size_t seed) {
  static constexpr char kWords[][8] = {"sector ", "image ",  "track ", "block ",
                                       "grelm ",  "volume ", "disc ",  "index\n"};
  std::size_t word = seed;
  for (std::size_t at = 0; at < length;) {
    for (const char* c = kWords[word++ % std::size(kWords)]; *c != '\0' && at < length; ++c) {
      out[at++] = static_cast<std::uint8_t>(*c);
    }
    word += at % 3;
  }
}

}  // namespace

std::string content_name(Content content) {
  switch (content) {
    case Content::Text:
      return "Text";
    case Content::Random:
      return "Random";
    case Content::Mixed:
      return "Mixed";
  }
  return "Unknown";
}

std::vector<std::uint8_t> sample_sectors(Content content, std::size_t sectors) {
  constexpr std::size_t kSector = image::kDataSectorSize;
  std::vector<std::uint8_t> bytes(sectors * kSector);
  std::mt19937 random(20020);
  for (std::size_t s = 0; s < sectors; ++s) {
    std::uint8_t* sector = bytes.data() + s * kSector;
    const bool random_sector =
        content == Content::Random || (content == Content::Mixed && s % 5 == 1);
    const bool zero_sector = content == Content::Mixed && s % 3 == 2;
    if (random_sector) {
      for (std::size_t i = 0; i < kSector; ++i) sector[i] = static_cast<std::uint8_t>(random());
    } else if (!zero_sector) {
      fill_text(sector, kSector, s);
    }
  }
  return bytes;
}

}  // namespace grelm::cli_test
