// Hostile image files for the fuzz targets.
#include "hostile_image.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "facts/byte_order.h"
#include "facts/image_format.h"

namespace grelm::fuzz {
namespace {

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

}  // namespace

std::vector<std::uint8_t> hostile_image(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  const std::uint8_t flags = input.take(1)[0];
  std::vector<std::uint8_t> file = input.take(image::kHeaderSize);
  if (flags & 1) {
    image::HeaderBytes header;
    std::copy(file.begin(), file.end(), header.begin());
    store_le32(&header[image::header_offset::kMagic], image::kMagic);
    store_le16(&header[image::header_offset::kVersion], image::kVersion);
    store_le16(&header[image::header_offset::kImageType], (flags & 2) ? 1 : 0);
    image::seal_header(header);
    std::copy(header.begin(), header.end(), file.begin());
  }
  const std::vector<std::uint8_t> entries = input.take(4 * kFuzzedEntries);
  const std::vector<std::uint8_t> records = input.take(input.size);
  file.resize(image::kFirstRecordOffset, 0);
  for (std::size_t k = 0; k < kFuzzedEntries; ++k) {
    std::uint32_t entry = load_le32(&entries[4 * k]);
    // Mostly point into the record area, sometimes anywhere.
    if ((flags & 4) == 0) {
      entry = static_cast<std::uint32_t>(image::kFirstRecordOffset + entry % (records.size() + 8));
    }
    store_le32(&file[image::kIndexOffset + 4 * k], entry);
  }
  if (flags & 8) file.resize(image::kIndexOffset + entries[0]);  // a file cut inside its index
  file.insert(file.end(), records.begin(), records.end());
  return file;
}

std::string write_scratch_image(const std::vector<std::uint8_t>& bytes) {
  const std::string path = "/tmp/grelm-fuzz-image-" + std::to_string(getpid()) + ".gmd";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  return path;
}

}  // namespace grelm::fuzz
