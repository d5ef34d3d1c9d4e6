// Decoding a CHD CD image's hunks into its tracks' sectors.
#include "facts/disc/chd/chd_image.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "facts/cd_sector.h"
#include "facts/disc/chd/chd_header.h"
#include "facts/disc/chd/chd_hunk_cache.h"
#include "facts/disc/chd/chd_tracks.h"

namespace grelm::disc::chd {
namespace {

// Where a track's kept frames lie in the decoded file.
struct Region {
  std::uint64_t offset = 0;  // of the decoded file
  std::uint32_t sector_size = 0;
  // Counted in frames of the CHD data, not in disc addresses.
  std::uint64_t first_frame = 0;
  std::uint32_t frames = 0;
  bool audio = false;
  // One past the last byte, widened first so that the product is not cut to 32 bits.
  std::uint64_t end() const { return offset + std::uint64_t{frames} * sector_size; }
};

// How many decoded hunks a file keeps: enough for several readers and the read-ahead that
// serves them to each work on hunks of their own, in about half a MiB.
std::size_t cached_hunks(std::uint32_t hunk_bytes) {
  // Hunks of 19,584 bytes give 26; hunks above 128 KiB would give fewer than 4, so 4 is the floor.
  constexpr std::size_t kCachedBytes = 512 * 1024;
  return std::max<std::size_t>(4, kCachedBytes / hunk_bytes);
}

// The decoded view of the file. Apart from the cache, which has its own lock, nothing changes
// after construction. Hunks are decoded outside that lock, so read_ may be called by several
// threads at once.
class ChdFile final : public PieceFile {
 public:
  ChdFile(Header header, std::vector<Hunk> hunks, std::vector<Region> regions, ReadAt read)
      : header_(header),
        hunks_(std::move(hunks)),
        regions_(std::move(regions)),
        read_(std::move(read)) {}

  // Each turn copies from one sector: the place gives a region, the region a frame, the frame a
  // hunk. With sectors of 2,352 bytes from offset 0 and frame 0, place 23,600 is byte 80 of frame
  // 10, which lies in hunk 1 at byte 4,896 when hunks are 19,584 bytes. An empty `out` succeeds at
  // once; after a failure `out` may be partly filled.
  bool read(std::uint64_t offset, std::span<std::uint8_t> out, std::string* fault) const override {
    std::shared_future<DecodedHunk> hunk;
    std::uint64_t hunk_number = kNone;
    std::size_t at = 0;
    while (at < out.size()) {
      const std::uint64_t place = offset + at;
      const auto region = std::find_if(regions_.begin(), regions_.end(), [place](const Region& r) {
        return place >= r.offset && place < r.end();
      });
      if (region == regions_.end()) return fail(fault, "no track's frames lie there");
      const std::uint64_t frame =
          region->first_frame + (place - region->offset) / region->sector_size;
      const auto within =
          static_cast<std::uint32_t>((place - region->offset) % region->sector_size);
      const std::uint64_t number = frame * kFrameBytes / header_.hunk_bytes;
      // Consecutive sectors mostly share a hunk, so the cache is asked only when the number
      // changes. Holding the future keeps the bytes alive even if the cache evicts the hunk
      // meanwhile.
      if (number != hunk_number) {
        hunk = hunks_cache_.get(number, [this, number] { return decoded(number); });
        hunk_number = number;
      }
      // Waits here if another thread is still decoding this hunk.
      const DecodedHunk& got = hunk.get();
      if (got.fault) return fail(fault, *got.fault);
      const std::uint8_t* sector = &got.bytes[frame * kFrameBytes % header_.hunk_bytes];
      const std::size_t taken =
          std::min<std::size_t>(out.size() - at, region->sector_size - within);
      // The swap works by index, so a read may begin or end in the middle of a sample: byte 5 of a
      // sector comes from byte 4.
      if (region->audio) {
        // CHD keeps audio samples big-endian: each pair of a sector's bytes comes swapped.
        for (std::size_t k = 0; k < taken; ++k) out[at + k] = sector[(within + k) ^ 1];
      } else {
        std::copy_n(sector + within, taken, out.begin() + static_cast<std::ptrdiff_t>(at));
      }
      at += taken;
    }
    return true;
  }

 private:
  static bool fail(std::string* fault, std::string cause) {
    if (fault != nullptr) *fault = std::move(cause);
    return false;
  }

  // Hunk `number` decoded, or why it cannot be.
  DecodedHunk decoded(std::uint64_t number) const {
    // A fault names the hunk asked for, even when it repeats another: with 8 frames to a hunk,
    // hunk 3 is reported as frames 24 to 31. The bytes are dropped then, so callers must look at
    // the fault before indexing them.
    DecodedHunk hunk;
    hunk.bytes.resize(header_.hunk_bytes);
    if (const std::optional<std::string> cause = decode(number, hunk.bytes)) {
      const std::uint64_t frames = header_.hunk_bytes / kFrameBytes;
      hunk.fault = "hunk " + std::to_string(number) + " (its frames " +
                   std::to_string(number * frames) + " to " +
                   std::to_string((number + 1) * frames - 1) + ") " + *cause;
      hunk.bytes.clear();
    }
    return hunk;
  }

  std::optional<std::string> decode(std::uint64_t number, std::span<std::uint8_t> out) const {
    if (number >= hunks_.size()) return "lies past the hunk map";
    // A repeat names a hunk before it, which is never a repeat itself after this.
    while (hunks_[number].kind == HunkKind::Self) number = hunks_[number].offset;
    // The loop above ends because read_compressed_map accepts a repeat only of a lower number.
    const Hunk& hunk = hunks_[number];
    switch (hunk.kind) {
      case HunkKind::Zeros:
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return std::nullopt;
      // The loop has already followed every Self, so only Parent arrives here.
      case HunkKind::Self:
      case HunkKind::Parent:
        return "lies in the parent file, which is not read";
      case HunkKind::Uncompressed:
        if (!read_(hunk.offset, out)) return "is cut short";
        break;
      case HunkKind::Codec: {
        std::vector<std::uint8_t> packed(hunk.length);
        if (!read_(hunk.offset, packed)) return "is cut short";
        // read_compressed_map has checked that this slot is not empty, and chd_disc that its tag
        // is a CD codec.
        const std::uint32_t tag = header_.codecs[hunk.codec];
        if (auto cause = decode_cd_hunk(tag, packed, out)) {
          return "of codec " + tag_text(tag) + ": " + *cause;
        }
        break;
      }
    }
    // The CRC covers the decoded bytes, so it also catches a codec that filled the hunk wrongly.
    // Hunks of a plain map get no CRC from read_plain_map.
    if (hunk.has_crc && crc16(out) != hunk.crc) return "fails its CRC";
    return std::nullopt;
  }

  // No hunk number can reach this value, so the first turn of read always fetches.
  static constexpr std::uint64_t kNone = UINT64_MAX;
  Header header_;
  std::vector<Hunk> hunks_;
  std::vector<Region> regions_;
  ReadAt read_;
  // Must stay declared after header_, from which its capacity is computed during construction.
  mutable HunkCache hunks_cache_{cached_hunks(header_.hunk_bytes)};
};

// The disc the tracks make, the pregaps they do not keep and their postgaps silent; and where
// their kept frames lie.
std::variant<Disc, std::string> lay_out(const std::string& name, std::uint64_t size,
                                        const std::vector<ChdTrack>& chd_tracks,
                                        std::vector<Region>& regions) {
  Disc disc;
  disc.format = "CHD image";
  disc.files.push_back({name, size, size});
  Session& session = disc.sessions.emplace_back();
  std::uint64_t lba = 0;
  std::uint64_t offset = 0;
  for (const ChdTrack& chd : chd_tracks) {
    const std::string track_name = "track " + std::to_string(chd.number);
    // Tested before the number is narrowed to 8 bits.
    if (chd.number == 0 || chd.number > 99) return track_name + " has no number of a CD track";
    Track track;
    track.number = static_cast<std::uint8_t>(chd.number);
    track.mode = chd.mode;
    // A kept pregap is already counted in chd.frames. With a pregap of 150 and 1,000 frames from
    // address 0, the track ends at 1,000 if it is kept and at 1,150 if not; it starts at 150
    // either way.
    const std::uint32_t kept_pregap = chd.pregap_kept ? chd.pregap : 0;
    const std::uint64_t end =
        lba + std::uint64_t{chd.pregap} - kept_pregap + chd.frames + chd.postgap;
    if (end > UINT32_MAX) return track_name + " ends beyond the last address of a disc";
    track.pregap = chd.pregap;
    track.start = static_cast<std::uint32_t>(lba + chd.pregap);
    track.length = static_cast<std::uint32_t>(end) - track.start;
    // The pieces go in disc order: missing pregap, kept frames, postgap. Silence takes disc
    // addresses but no bytes of the decoded file.
    add_silence(track, chd.pregap - kept_pregap);
    track.pieces.push_back({chd.frames, 0, offset});
    add_silence(track, chd.postgap);
    const Region region{offset, track.sector_size(), chd.first_frame, chd.frames,
                        chd.mode == TrackMode::Audio};
    regions.push_back(region);
    // Regions follow one another without gaps: 1,000 sectors of 2,352 bytes put the next track at
    // offset 2,352,000.
    offset = region.end();
    lba = end;
    session.tracks.push_back(std::move(track));
  }
  if (auto fault = fault_of(disc)) return *fault;
  return disc;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace

// Everything that can be refused without decoding a hunk is refused here, in order: header,
// parent, codecs, map, tracks, layout. Each fault is prefixed with the file's name.
std::variant<ChdDisc, std::string> chd_disc(const std::string& name, std::uint64_t size,
                                            ReadAt read) {
  std::vector<std::uint8_t> head(kHeaderSize);
  if (!read(0, head)) return name + ": it is shorter than a CHD header";
  auto parsed = parse_header(head, size);
  if (const auto* fault = std::get_if<std::string>(&parsed)) return name + ": " + *fault;
  const Header& header = std::get<Header>(parsed);
  if (header.has_parent) {
    return name + ": it takes hunks from a parent CHD file (SHA-1 " + hex_of(header.parent_sha1) +
           "), which is not read";
  }
  // All four slots are checked, used by a hunk or not; a zero slot is empty.
  for (const std::uint32_t tag : header.codecs) {
    if (tag != 0 && !is_cd_codec(tag)) {
      return name + ": it uses the codec '" + tag_text(tag) +
             "', which is none of the CD codecs cdzl, cdlz and cdfl that are read";
    }
  }
  auto map = read_map(header, read);
  if (const auto* fault = std::get_if<std::string>(&map)) return name + ": " + *fault;
  auto tracks = read_tracks(header, read);
  if (const auto* fault = std::get_if<std::string>(&tracks)) return name + ": " + *fault;
  std::vector<Region> regions;
  auto laid = lay_out(name, size, std::get<std::vector<ChdTrack>>(tracks), regions);
  if (const auto* fault = std::get_if<std::string>(&laid)) return name + ": " + *fault;
  // `read` is moved only now, after the map and the tracks were read through it. The header is
  // copied, since it is a reference into `parsed`.
  return ChdDisc{std::move(std::get<Disc>(laid)),
                 std::make_unique<ChdFile>(header, std::move(std::get<std::vector<Hunk>>(map)),
                                           std::move(regions), std::move(read))};
}

}  // namespace grelm::disc::chd
