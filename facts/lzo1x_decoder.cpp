// LZO1X decoding in one pass over the instructions. Copies go in strides of 16 or 8 bytes wherever
// both buffers have room for a stride past the copy's end: the bytes a stride writes past the end
// are written again by what follows, or lie past the count produced.
#include "facts/lzo1x_decoder.h"

#include <cstring>

#include "facts/byte_order.h"

namespace grelm::image {
namespace {

constexpr std::size_t kStride = 16;
constexpr std::size_t kShortStride = 8;

// Distances of the two far instruction kinds start past the reach of the near ones.
constexpr std::size_t kNearMatchReach = 0x800;
constexpr std::size_t kFarMatchBase = 0x4000;

// What an instruction below 16 means depends on what came before it.
enum class Previous { Match, LiteralRun, FewLiterals };

std::size_t room(const std::uint8_t* from, const std::uint8_t* end) {
  return static_cast<std::size_t>(end - from);
}

// A length too long for its instruction's bits: `base`, 255 for every zero byte, then the first
// byte that is not zero.
bool read_long_length(const std::uint8_t*& ip, const std::uint8_t* ip_end, std::size_t base,
                      std::size_t& length) {
  std::size_t zeros = 0;
  while (ip != ip_end && *ip == 0) {
    ++zeros;
    ++ip;
  }
  if (ip == ip_end) return false;
  length = base + zeros * 255 + *ip++;
  return true;
}

// The instruction of 32 and up (`mask` 31) or 16 and up (`mask` 7): its length, which a zero in
// its bits carries on in the bytes after it, and the 16-bit word of distance and trailing count.
[[gnu::always_inline]] inline bool read_far_fields(const std::uint8_t*& ip,
                                                   const std::uint8_t* ip_end, unsigned code,
                                                   unsigned mask, std::size_t& length,
                                                   unsigned& word) {
  length = code & mask;
  if (length == 0 && !read_long_length(ip, ip_end, mask, length)) return false;
  if (room(ip, ip_end) < 2) return false;
  word = load_le16(ip);
  ip += 2;
  return true;
}

// Copies from `from` to `to` in whole strides until `end` is reached or passed.
template <std::size_t Stride>
[[gnu::always_inline]] inline void copy_in_strides(const std::uint8_t* from, std::uint8_t* to,
                                                   const std::uint8_t* end) {
  do {
    std::memcpy(to, from, Stride);
    to += Stride;
    from += Stride;
  } while (to < end);
}

// The copies run once or twice per instruction: they are kept inline.
[[gnu::always_inline]] inline bool copy_literals(const std::uint8_t*& ip,
                                                 const std::uint8_t* ip_end, std::uint8_t*& op,
                                                 std::uint8_t* op_end, std::size_t count) {
  const std::size_t in_room = room(ip, ip_end);
  const std::size_t out_room = room(op, op_end);
  if (count > in_room || count > out_room) return false;
  if (count + kStride <= in_room && count + kStride <= out_room) {
    copy_in_strides<kStride>(ip, op, op + count);
  } else {
    std::memcpy(op, ip, count);
  }
  ip += count;
  op += count;
  return true;
}

// Copies `length` bytes from `distance` back. A stride never reads what it writes itself, so a
// match nearer than the short stride goes byte by byte, repeating its pattern; a match of the one
// byte before it is a fill.
[[gnu::always_inline]] inline bool copy_match(const std::uint8_t* first, std::uint8_t*& op,
                                              std::uint8_t* op_end, std::size_t distance,
                                              std::size_t length) {
  if (distance > room(first, op) || length > room(op, op_end)) return false;
  const std::uint8_t* from = op - distance;
  std::uint8_t* const end = op + length;
  const bool stride_room = length + kStride <= room(op, op_end);
  if (stride_room && distance >= kStride) {
    copy_in_strides<kStride>(from, op, end);
  } else if (stride_room && distance >= kShortStride) {
    copy_in_strides<kShortStride>(from, op, end);
  } else if (distance == 1) {
    std::memset(op, *from, length);
  } else {
    for (std::uint8_t* to = op; to < end;) *to++ = *from++;
  }
  op = end;
  return true;
}

}  // namespace

std::optional<std::size_t> decode_lzo1x(std::span<const std::uint8_t> in,
                                        std::span<std::uint8_t> out) {
  const std::uint8_t* ip = in.data();
  const std::uint8_t* const ip_end = ip + in.size();
  std::uint8_t* const first = out.data();
  std::uint8_t* op = first;
  std::uint8_t* const op_end = first + out.size();
  if (ip == ip_end) return std::nullopt;

  Previous previous = Previous::Match;
  // A first byte above 17 is a literal run of its own.
  if (*ip > 17) {
    const std::size_t count = *ip++ - 17u;
    if (!copy_literals(ip, ip_end, op, op_end, count)) return std::nullopt;
    previous = count < 4 ? Previous::FewLiterals : Previous::LiteralRun;
  }
  for (;;) {
    if (ip == ip_end) return std::nullopt;
    const unsigned code = *ip++;
    std::size_t distance = 0;
    std::size_t length = 0;
    unsigned trailing = 0;
    if (code >= 64) {
      if (ip == ip_end) return std::nullopt;
      distance = 1 + ((code >> 2) & 7) + (std::size_t{*ip++} << 3);
      length = (code >> 5) + 1;
      trailing = code & 3;
    } else if (code >= 32) {
      unsigned word = 0;
      if (!read_far_fields(ip, ip_end, code, 31, length, word)) return std::nullopt;
      distance = 1 + (word >> 2);
      length += 2;
      trailing = word & 3;
    } else if (code >= 16) {
      unsigned word = 0;
      if (!read_far_fields(ip, ip_end, code, 7, length, word)) return std::nullopt;
      distance = (std::size_t{code & 8} << 11) + (word >> 2);
      // The end marker: a far match of no distance, with nothing after it.
      if (distance == 0) {
        if (ip != ip_end) return std::nullopt;
        return static_cast<std::size_t>(op - first);
      }
      distance += kFarMatchBase;
      length += 2;
      trailing = word & 3;
    } else if (previous == Previous::Match) {
      std::size_t count = code;
      if (count == 0 && !read_long_length(ip, ip_end, 15, count)) return std::nullopt;
      if (!copy_literals(ip, ip_end, op, op_end, count + 3)) return std::nullopt;
      previous = Previous::LiteralRun;
      continue;
    } else {
      if (ip == ip_end) return std::nullopt;
      distance = 1 + (code >> 2) + (std::size_t{*ip++} << 2);
      length = 2;
      if (previous == Previous::LiteralRun) {
        distance += kNearMatchReach;
        length = 3;
      }
      trailing = code & 3;
    }
    if (!copy_match(first, op, op_end, distance, length)) return std::nullopt;
    if (trailing == 0) {
      previous = Previous::Match;
      continue;
    }
    if (!copy_literals(ip, ip_end, op, op_end, trailing)) return std::nullopt;
    previous = Previous::FewLiterals;
  }
}

}  // namespace grelm::image
