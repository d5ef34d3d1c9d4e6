// Decoding a CHD hunk map.
#include "facts/disc/chd/chd_map.h"

#include <array>

#include "facts/byte_order.h"
#include "facts/disc/chd/chd_bits.h"

namespace grelm::disc::chd {
namespace {

// The kinds a compressed map codes; the first four name the header's codecs.
enum MapCode : std::uint32_t {
  kCodec3 = 3,
  kNone = 4,
  // Followed later in the stream by the number of the hunk repeated; kSelfSame and kSelfNext carry
  // no number and go by the last one.
  kSelf = 5,
  kParent = 6,
  kRepeatShort = 7,
  kRepeatLong = 8,
  kSelfSame = 9,
  kSelfNext = 10,
  kParentSame = 11,  // the parent's unit at this hunk's own place
  kParentLast = 12,
  kParentNext = 13,
  kCodeCount = 16,
};
// Lengths are sent in 4 bits and could say up to 15; read_lengths refuses those above 8.
constexpr unsigned kMaxCodeBits = 8;
constexpr std::size_t kMapHeaderSize = 16;
// What one hunk's entry adds up to, the form the map's CRC covers: kind, 24-bit length,
// 48-bit offset, 16-bit CRC.
constexpr std::size_t kEntrySize = 12;

// A canonical Huffman code of 16 symbols, its code lengths sent as a run-length list.
class KindCode {
 public:
  // False when the lengths make no code.
  bool read_lengths(BitReader& bits) {
    for (std::size_t symbol = 0; symbol < kCodeCount;) {
      // A length of 1 is an escape. Followed by another 1 it means length 1 itself; followed by
      // any other length, that length is repeated 3 to 18 times. The values 1, 0, 5 give eight
      // unused symbols.
      std::uint32_t length = bits.read(4);
      std::uint32_t repeat = 1;
      if (length == 1) {
        length = bits.read(4);
        if (length != 1) repeat = bits.read(4) + 3;
      }
      for (; repeat > 0; --repeat) {
        // Checked for each symbol, so a run cannot write past the 16 lengths.
        if (symbol >= kCodeCount || length > kMaxCodeBits) return false;
        lengths_[symbol++] = static_cast<std::uint8_t>(length);
      }
    }
    return assign_codes();
  }
  // The next symbol, or kCodeCount when the bits are no code.
  std::uint32_t decode(BitReader& bits) const {
    // Looks at 8 bits without using them, then compares only as many as each code has: a 3-bit
    // code is matched against window >> 5. Length 0 marks a symbol without a code.
    const std::uint32_t window = bits.peek(kMaxCodeBits);
    for (std::uint32_t symbol = 0; symbol < kCodeCount; ++symbol) {
      const unsigned length = lengths_[symbol];
      if (length != 0 && window >> (kMaxCodeBits - length) == codes_[symbol]) {
        bits.skip(length);
        return symbol;
      }
    }
    return kCodeCount;
  }

 private:
  // Longer codes take the lower values: each length starts where the next longer one ends.
  bool assign_codes() {
    // For lengths 1, 2 and 2, the two long codes get 00 and 01; start becomes (0 + 2) >> 1 = 1, so
    // the short code is 1. Within a length, codes rise with the symbol.
    std::array<std::uint32_t, kMaxCodeBits + 1> count{};
    for (std::uint8_t length : lengths_) ++count[length];
    std::array<std::uint32_t, kMaxCodeBits + 1> next{};
    std::uint32_t start = 0;
    for (unsigned length = kMaxCodeBits; length >= 1; --length) {
      next[length] = start;
      start = (start + count[length]) >> 1;
    }
    for (std::size_t symbol = 0; symbol < kCodeCount; ++symbol) {
      const unsigned length = lengths_[symbol];
      if (length == 0) continue;
      codes_[symbol] = next[length]++;
      // A code that no longer fits its length means that too many symbols share it.
      if (codes_[symbol] >> length != 0) return false;
    }
    return true;
  }

  std::array<std::uint8_t, kCodeCount> lengths_{};
  std::array<std::uint32_t, kCodeCount> codes_{};
};

// Each hunk's kind, runs of repeats spelled out; empty when the code breaks.
std::vector<std::uint8_t> read_kinds(BitReader& bits, std::uint64_t hunks) {
  KindCode code;
  if (!code.read_lengths(bits)) return {};
  std::vector<std::uint8_t> kinds;
  kinds.reserve(hunks);
  // A run before any kind repeats kind 0.
  std::uint32_t last = 0;
  while (kinds.size() < hunks && !bits.overran()) {
    const std::uint32_t symbol = code.decode(bits);
    // A run repeats the last kind: this hunk and 2 or more after it.
    std::uint64_t repeat = 1;
    if (symbol == kRepeatShort) {
      // The following symbol serves as a number here: 0 to 15 gives runs of 3 to 18.
      repeat = 1 + 2 + code.decode(bits);
    } else if (symbol == kRepeatLong) {
      // The high digit comes first, and separate statements keep the two decodes in that order.
      // Digits 1 and 2 give 19 + 16 + 2 = 37.
      repeat = 1 + 2 + 16 + (std::uint64_t{code.decode(bits)} << 4);
      repeat += code.decode(bits);
    } else if (symbol < kCodeCount) {
      last = symbol;
    } else {
      return {};
    }
    // Refuses a run past the last hunk before it is stored, so the list never exceeds `hunks` and
    // the subtraction cannot wrap.
    if (repeat > hunks - kinds.size()) return {};
    kinds.insert(kinds.end(), repeat, static_cast<std::uint8_t>(last));
  }
  if (bits.overran()) return {};
  return kinds;
}

// Rebuilds the 12-byte entry with big-endian fields: the code at byte 0, the length at 1, the
// offset at 4, the CRC at 10. A length of 0x012345 is stored as 01 23 45.
void append_entry(std::vector<std::uint8_t>& entries, std::uint8_t code, const Hunk& hunk) {
  std::array<std::uint8_t, kEntrySize> entry{};
  entry[0] = code;
  entry[1] = static_cast<std::uint8_t>(hunk.length >> 16);
  store_be16(&entry[2], static_cast<std::uint16_t>(hunk.length));
  store_be16(&entry[4], static_cast<std::uint16_t>(hunk.offset >> 32));
  store_be32(&entry[6], static_cast<std::uint32_t>(hunk.offset));
  store_be16(&entry[10], hunk.crc);
  entries.insert(entries.end(), entry.begin(), entry.end());
}

// The packed stream holds the kinds of all hunks first, then their lengths, CRCs and numbers in
// hunk order. One BitReader therefore has to go through read_kinds before the loop below, and each
// case must read exactly its own fields.
std::variant<std::vector<Hunk>, std::string> read_compressed_map(const Header& header,
                                                                 const ReadAt& read) {
  std::array<std::uint8_t, kMapHeaderSize> top{};
  if (header.file_size - header.map_offset < kMapHeaderSize || !read(header.map_offset, top)) {
    return "its hunk map is cut short";
  }
  const std::uint32_t packed_length = load_be32(&top[0]);
  // Where the first stored hunk lies. No offsets are sent for stored hunks: each starts where the
  // one before ended.
  std::uint64_t place = load_be48(&top[4]);
  const std::uint16_t map_crc = load_be16(&top[10]);
  const unsigned length_bits = top[12];
  const unsigned self_bits = top[13];
  const unsigned parent_bits = top[14];
  if (length_bits > 32 || self_bits > 32 || parent_bits > 32) return "its hunk map is damaged";
  // Tested before the buffer is allocated, so a damaged length cannot ask for more than the file
  // holds.
  if (packed_length > header.file_size - header.map_offset - kMapHeaderSize) {
    return "its hunk map is cut short";
  }
  std::vector<std::uint8_t> packed(packed_length);
  if (!read(header.map_offset + kMapHeaderSize, packed)) return "its hunk map is cut short";
  BitReader bits(packed);
  const std::vector<std::uint8_t> kinds = read_kinds(bits, header.hunk_count());
  if (kinds.size() != header.hunk_count()) return "its hunk map is damaged";

  std::vector<Hunk> hunks(kinds.size());
  std::vector<std::uint8_t> entries;
  entries.reserve(kinds.size() * kEntrySize);
  std::uint64_t last_self = 0;
  std::uint64_t last_parent = 0;
  const std::uint64_t units_per_hunk = header.hunk_bytes / header.unit_bytes;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    Hunk& hunk = hunks[k];
    // A copy, because the short forms are turned into kSelf or kParent below: the map's CRC covers
    // the spelled-out form.
    std::uint8_t code = kinds[k];
    switch (code) {
      case 0:
      case 1:
      case 2:
      case kCodec3:
      case kNone:
        hunk.kind = code == kNone ? HunkKind::Uncompressed : HunkKind::Codec;
        hunk.codec = code;
        hunk.offset = place;
        // An uncompressed hunk sends no length, only its CRC.
        hunk.length = code == kNone ? header.hunk_bytes : bits.read(length_bits);
        hunk.crc = static_cast<std::uint16_t>(bits.read(16));
        hunk.has_crc = true;
        place += hunk.length;
        break;
      case kSelf:
        hunk.kind = HunkKind::Self;
        hunk.offset = last_self = bits.read(self_bits);
        break;
      case kSelfNext:
      case kSelfSame:
        // Steps first, then repeats: after a repeat of hunk 40 this one repeats hunk 41. A run of
        // this kind steps once for each hunk in it.
        if (code == kSelfNext) ++last_self;
        code = kSelf;
        hunk.kind = HunkKind::Self;
        hunk.offset = last_self;
        break;
      case kParent:
        hunk.kind = HunkKind::Parent;
        hunk.offset = last_parent = bits.read(parent_bits);
        break;
      case kParentSame:
      case kParentLast:
      case kParentNext:
        // Parent places count units, not hunks: with 8 units to a hunk, hunk 5 has its own place
        // at unit 40.
        if (code == kParentSame) last_parent = k * units_per_hunk;
        if (code == kParentNext) last_parent += units_per_hunk;
        code = kParent;
        hunk.kind = HunkKind::Parent;
        hunk.offset = last_parent;
        break;
      default:
        return "its hunk map is damaged";
    }
    const bool stored = hunk.kind == HunkKind::Codec || hunk.kind == HunkKind::Uncompressed;
    // The length is compared first so that the subtraction cannot wrap, which a sum of offset and
    // length could.
    if (stored &&
        (hunk.length > header.file_size || hunk.offset > header.file_size - hunk.length)) {
      return "its hunk map puts hunk " + std::to_string(k) + " past the end of the file";
    }
    if (hunk.kind == HunkKind::Codec && header.codecs[hunk.codec] == 0) {
      return "its hunk map names a codec its header does not";
    }
    // HunkKind::Self must point backwards: ChdFile::decode follows such links in a loop that ends
    // only because the numbers fall.
    if (hunk.kind == HunkKind::Self && hunk.offset >= k) {
      return "its hunk map repeats a hunk not before it";
    }
    append_entry(entries, code, hunk);
  }
  // Checked last, over the rebuilt entries and not the packed bytes, so a wrongly decoded field is
  // caught as well.
  if (bits.overran() || crc16(entries) != map_crc) return "its hunk map fails its CRC";
  return hunks;
}

// An uncompressed file has 4 bytes for each hunk, giving its place in whole hunks: 3 with hunks of
// 19,584 bytes is offset 58,752. A place of 0 stands for a hunk of zeros with nothing stored.
std::variant<std::vector<Hunk>, std::string> read_plain_map(const Header& header,
                                                            const ReadAt& read) {
  std::vector<std::uint8_t> packed(header.hunk_count() * 4);
  if (!read(header.map_offset, packed)) return "its hunk map is cut short";
  std::vector<Hunk> hunks(header.hunk_count());
  for (std::size_t k = 0; k < hunks.size(); ++k) {
    const std::uint32_t at = load_be32(&packed[4 * k]);
    hunks[k].kind = at == 0 ? HunkKind::Zeros : HunkKind::Uncompressed;
    hunks[k].offset = std::uint64_t{at} * header.hunk_bytes;
    hunks[k].length = header.hunk_bytes;
    if (at != 0 && (header.hunk_bytes > header.file_size ||
                    hunks[k].offset > header.file_size - header.hunk_bytes)) {
      return "its hunk map puts hunk " + std::to_string(k) + " past the end of the file";
    }
  }
  return hunks;
}

}  // namespace

// CRC-16 with polynomial 0x1021, highest bit first, starting from 0xFFFF, which is also the result
// for empty input. It serves both the map and the decoded hunks.
std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  // What each value of the top byte adds, a byte at a time: every hunk read is checked.
  static constexpr std::array<std::uint16_t, 256> kByteTerms = [] {
    std::array<std::uint16_t, 256> terms{};
    for (unsigned top = 0; top < 256; ++top) {
      auto crc = static_cast<std::uint16_t>(top << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
      }
      terms[top] = crc;
    }
    return terms;
  }();
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    // The top byte of the CRC joined with the new byte selects the term that eight single-bit
    // steps would add.
    crc = static_cast<std::uint16_t>((crc << 8) ^ kByteTerms[(crc >> 8) ^ byte]);
  }
  return crc;
}

std::variant<std::vector<Hunk>, std::string> read_map(const Header& header, const ReadAt& read) {
  return header.compressed() ? read_compressed_map(header, read) : read_plain_map(header, read);
}

}  // namespace grelm::disc::chd
