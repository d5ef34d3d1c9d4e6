// Feeds hostile image files to every reader of the library: header inspection, the raw sector
// reader and the block reader. The input chooses the header (sealed or not, so that the deep
// paths are reached), sixteen index entries and the bytes of the record area.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grelmcore/common/byte_order.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/block_reader.h"
#include "grelmcore/image/format.h"
#include "grelmcore/image/sector_reader.h"

namespace {

constexpr std::size_t kFuzzedEntries = 16;

std::string scratch_path() { return "/tmp/grelm-fuzz-image-" + std::to_string(getpid()) + ".gmd"; }

// Takes the next n bytes of the input, zero-padded when it runs out.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::vector<std::uint8_t> take(std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    const std::size_t have = std::min(n, size);
    std::copy_n(data, have, out.begin());
    data += have;
    size -= have;
    return out;
  }
};

std::vector<std::uint8_t> build_image(Input input) {
  namespace image = grelm::image;
  const std::uint8_t flags = input.take(1)[0];
  std::vector<std::uint8_t> file = input.take(image::kHeaderSize);
  if (flags & 1) {
    image::HeaderBytes header;
    std::copy(file.begin(), file.end(), header.begin());
    grelm::store_le32(&header[0], image::kMagic);
    if (flags & 2) grelm::store_le16(&header[6], 1);  // audio
    image::seal_header(header);
    std::copy(header.begin(), header.end(), file.begin());
  }
  const std::vector<std::uint8_t> entries = input.take(4 * kFuzzedEntries);
  const std::vector<std::uint8_t> records = input.take(input.size);
  file.resize(image::kFirstRecordOffset, 0);
  for (std::size_t k = 0; k < kFuzzedEntries; ++k) {
    std::uint32_t entry = grelm::load_le32(&entries[4 * k]);
    // Mostly point into the record area, sometimes anywhere.
    if ((flags & 4) == 0) {
      entry = static_cast<std::uint32_t>(image::kFirstRecordOffset + entry % (records.size() + 8));
    }
    grelm::store_le32(&file[image::kIndexOffset + 4 * k], entry);
  }
  if (flags & 8) file.resize(image::kIndexOffset + entries[0]);  // a file cut inside its index
  file.insert(file.end(), records.begin(), records.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = build_image({data, size});
  const std::string path = scratch_path();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);

  std::int32_t is_protected = 0;
  gm_valid_image(path.c_str(), &is_protected);
  gm_chkpwd(path.c_str(), "password");
  ImageInfo info;
  gm_info(path.c_str(), &info);

  static std::vector<std::uint8_t> sectors(70 * grelm::image::kAudioSectorSize);
  if (gm_open_file(path.c_str()) == 1) {
    gm_read_file(sectors.data(), 0, 70);
    gm_read_file(sectors.data(), 16 * 32 - 5, 70);
    gm_read_file(sectors.data(), 0xFFFFFFF0, 20);
    gm_close_file();
  }

  grelm::image::BlockReader blocks;
  if (blocks.open(path.c_str())) {
    for (std::uint32_t k = 0; k < kFuzzedEntries; ++k) {
      blocks.load(k, grelm::image::kDataBlockSize);
    }
  }
  std::remove(path.c_str());
  return 0;
}
