// The LZO1X decoder against the LZO library: what its LZO1X-1 compressor makes decodes to the
// original bytes, damaged streams are refused exactly where the library's checked decoder refuses
// them, and hand-made streams give what their instructions say.
#include "facts/lzo1x_decoder.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace grelm::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compressed(const Bytes& raw) {
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  Bytes packed(raw.size() + raw.size() / 16 + 64 + 3);
  Bytes work(LZO1X_1_MEM_COMPRESS);
  lzo_uint length = 0;
  EXPECT_EQ(lzo1x_1_compress(raw.data(), raw.size(), packed.data(), &length, work.data()),
            LZO_E_OK);
  packed.resize(length);
  return packed;
}

// What the library's checked decoder makes of `stream` with `room` bytes of output.
std::optional<Bytes> reference_decoding(const Bytes& stream, std::size_t room) {
  Bytes out(room);
  lzo_uint length = room;
  if (lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &length, nullptr) !=
      LZO_E_OK) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<Bytes> decoding(const Bytes& stream, std::size_t room) {
  Bytes out(room);
  const std::optional<std::size_t> length = decode_lzo1x(stream, out);
  if (!length) return std::nullopt;
  out.resize(*length);
  return out;
}

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Words drawn from a small vocabulary: near and far repeats, as in text and program files.
Bytes text_bytes(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"grelm ", "image ", "sector ", "drive ",  "block ",
                                       "track ", "\n",     "0x1f, ",  "folder ", "disc "};
  std::mt19937 generator(seed);
  std::string text;
  while (text.size() < size) text += kWords[generator() % 10];
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// A pattern repeating every `period` bytes: matches nearer than any copy stride.
Bytes periodic_bytes(std::size_t size, std::size_t period) {
  const Bytes unit = random_bytes(period, static_cast<unsigned>(period));
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = unit[i % period];
  return bytes;
}

// Far repeats: a random stretch seen again beyond the near instructions' reach.
Bytes far_repeat_bytes(std::size_t gap) {
  const Bytes piece = random_bytes(3000, 7);
  Bytes bytes = piece;
  const Bytes filler = random_bytes(gap, 8);
  bytes.insert(bytes.end(), filler.begin(), filler.end());
  bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

struct Sample {
  std::string name;
  Bytes raw;
};

std::vector<Sample> samples() {
  std::vector<Sample> all = {
      {"zeros of a whole block", Bytes(65536, 0)},
      {"text", text_bytes(65536, 1)},
      {"random, stored longer than it is", random_bytes(65536, 2)},
      {"one byte", Bytes{0x41}},
      {"three bytes", Bytes{1, 2, 3}},
      {"seventeen bytes", random_bytes(17, 3)},
      {"a long literal run and a long match",
       [] {
         Bytes bytes = random_bytes(1000, 4);
         bytes.resize(5000, 0x55);
         return bytes;
       }()},
      {"far repeat past 2 KiB", far_repeat_bytes(2100)},
      {"far repeat past 16 KiB", far_repeat_bytes(17000)},
      {"far repeat past 32 KiB", far_repeat_bytes(33000)},
  };
  for (std::size_t period : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31}) {
    all.push_back({"period " + std::to_string(period), periodic_bytes(20000, period)});
  }
  return all;
}

TEST(Lzo1xDecoderTest, WhatTheCompressorMakesDecodesToTheOriginalBytes) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    const Bytes stream = compressed(sample.raw);
    EXPECT_EQ(decoding(stream, sample.raw.size()), sample.raw);
    EXPECT_EQ(decoding(stream, sample.raw.size() + 100), sample.raw);
    // One byte short of room is refused, as the library refuses it.
    EXPECT_EQ(decoding(stream, sample.raw.size() - 1), std::nullopt);
    EXPECT_EQ(reference_decoding(stream, sample.raw.size() - 1), std::nullopt);
  }
}

TEST(Lzo1xDecoderTest, EveryCutOffStreamAndEveryStreamWithMoreAfterItsEndIsRefused) {
  for (const Sample& sample : {samples()[1], samples()[6], samples()[8]}) {
    SCOPED_TRACE(sample.name);
    const Bytes stream = compressed(sample.raw);
    for (std::size_t length = 0; length < stream.size(); ++length) {
      const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
      ASSERT_EQ(decoding(cut, sample.raw.size()), std::nullopt) << "cut to " << length;
    }
    Bytes longer = stream;
    longer.push_back(0);
    EXPECT_EQ(decoding(longer, sample.raw.size()), std::nullopt);
    EXPECT_EQ(reference_decoding(longer, sample.raw.size()), std::nullopt);
  }
}

TEST(Lzo1xDecoderTest, DamagedStreamsGiveWhatTheLibrarysCheckedDecoderGives) {
  std::mt19937 generator(2002);
  int refused = 0;
  int decoded = 0;
  for (const Sample& sample : samples()) {
    const Bytes stream = compressed(sample.raw);
    for (int trial = 0; trial < 300; ++trial) {
      Bytes damaged = stream;
      damaged[generator() % damaged.size()] = static_cast<std::uint8_t>(generator());
      const std::size_t room = trial % 2 ? sample.raw.size() : generator() % 70000;
      const std::optional<Bytes> expected = reference_decoding(damaged, room);
      ASSERT_EQ(decoding(damaged, room), expected) << sample.name << ", trial " << trial;
      ++(expected ? decoded : refused);
    }
  }
  // Both outcomes were seen, so the comparison covered refusals and decodings alike.
  EXPECT_GT(refused, 100);
  EXPECT_GT(decoded, 100);
}

TEST(Lzo1xDecoderTest, HandMadeStreamsGiveWhatTheirInstructionsSay) {
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t room;
    std::optional<Bytes> expected;
  };
  const std::vector<Case> cases = {
      {"the end marker alone", {0x11, 0, 0}, 16, Bytes{}},
      {"nothing at all", {}, 16, std::nullopt},
      {"a byte after the end marker", {0x11, 0, 0, 0}, 16, std::nullopt},
      {"three literals in the first byte",
       {20, 'a', 'b', 'c', 0x11, 0, 0},
       16,
       Bytes{'a', 'b', 'c'}},
      {"literals with no room for them", {20, 'a', 'b', 'c', 0x11, 0, 0}, 2, std::nullopt},
      // Two literals, then a near match of 3 bytes at distance 2: "ab" "aba".
      {"a match overlapping its own output",
       {19, 'a', 'b', 0x44, 0, 0x11, 0, 0},
       16,
       Bytes{'a', 'b', 'a', 'b', 'a'}},
      // One literal, then a match reaching 2 bytes back: before the first byte.
      {"a match from before the start", {18, 'a', 0x44, 0, 0x11, 0, 0}, 16, std::nullopt},
      // A literal run of 4 (0x01 + 3) after a zero first instruction byte of its own.
      {"a literal run in an instruction",
       {0x01, 'w', 'x', 'y', 'z', 0x11, 0, 0},
       16,
       Bytes{'w', 'x', 'y', 'z'}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(decoding(test_case.stream, test_case.room), test_case.expected);
    if (!test_case.stream.empty()) {
      EXPECT_EQ(reference_decoding(test_case.stream, test_case.room), test_case.expected);
    }
  }
}

}  // namespace
}  // namespace grelm::image
