// Fuzzes the LZO1X decoder against the LZO library's checked decoder: for any stream and any
// room, both refuse it or both produce the same bytes. Odd first bytes turn the rest into a valid
// stream first and then damage one of its bytes, so that damage lands deep inside real streams.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "facts/lzo1x_decoder.h"

namespace {

constexpr std::size_t kMaxRoom = 65536;

std::vector<std::uint8_t> compressed(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> packed(raw.size() + raw.size() / 16 + 64 + 3);
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint length = 0;
  if (lzo1x_1_compress(raw.data(), raw.size(), packed.data(), &length, work.data()) != LZO_E_OK) {
    std::abort();
  }
  packed.resize(length);
  return packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || lzo_init() != LZO_E_OK) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t room = (std::size_t{data[1]} << 8 | data[2]) % (kMaxRoom + 1);
  const std::span<const std::uint8_t> rest(data + 3, size - 3);

  std::vector<std::uint8_t> stream(rest.begin(), rest.end());
  if (mode & 1) {
    stream = compressed(rest.subspan(1));
    const std::size_t at = (std::size_t{rest[0]} * 131 + mode) % stream.size();
    stream[at] ^= static_cast<std::uint8_t>(mode | 1);
  }

  std::vector<std::uint8_t> expected(room);
  lzo_uint expected_length = room;
  const bool expected_ok = lzo1x_decompress_safe(stream.data(), stream.size(), expected.data(),
                                                 &expected_length, nullptr) == LZO_E_OK;
  std::vector<std::uint8_t> decoded(room);
  const auto length = grelm::image::decode_lzo1x(stream, decoded);
  if (length.has_value() != expected_ok) std::abort();
  if (length &&
      (*length != expected_length ||
       !std::equal(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(*length),
                   expected.begin()))) {
    std::abort();
  }
  return 0;
}
