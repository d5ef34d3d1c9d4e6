// One model of a disc, whatever file it comes from: sessions of tracks, each track a run of
// sectors of one mode and size laid out on the disc from its pregap to its end, and where in
// which file each of its sectors lies. A track's sectors are read from pieces: a stretch of a
// file, sector after sector, or silence that no file holds (zero bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grelm::disc {

enum class TrackMode {
  Audio,        // 2,352 bytes of sound a frame
  Mode1Cooked,  // the 2,048 user bytes of each mode 1 sector
  Mode1Raw,     // whole 2,352-byte mode 1 sectors: sync, header, user data, error codes
};

std::uint32_t sector_size_of(TrackMode mode);
bool is_data(TrackMode mode);
const char* mode_name(TrackMode mode);  // as CUE sheets write it: AUDIO, MODE1/2048, MODE1/2352

// A run of a track's sectors: `sectors` of them from byte `offset` of file `file` on, or, when
// `file` is kSilence, sectors of zero bytes.
struct Piece {
  static constexpr std::size_t kSilence = static_cast<std::size_t>(-1);
  std::uint32_t sectors = 0;
  std::size_t file = kSilence;
  std::uint64_t offset = 0;
};

struct Track {
  std::uint8_t number = 0;  // 1 to 99
  TrackMode mode = TrackMode::Audio;
  std::uint32_t start = 0;    // LBA of its index 1, where the table of contents puts it
  std::uint32_t pregap = 0;   // sectors before `start` that belong to it (index 0)
  std::uint32_t length = 0;   // sectors from `start` to its end
  std::vector<Piece> pieces;  // pregap + length sectors in all, in disc order
  std::string title;          // as the description gives them; empty when it gives none
  std::string performer;

  std::uint32_t first() const { return start - pregap; }
  std::uint32_t end() const { return start + length; }
  std::uint32_t sector_size() const { return sector_size_of(mode); }
  // The ADR/control byte of its table-of-contents descriptor.
  std::uint8_t control() const;
};

// Adds `sectors` of silence to the end of `track`'s pieces, none when there are none.
void add_silence(Track& track, std::uint32_t sectors);

struct Session {
  std::vector<Track> tracks;
};

// A file a disc's sectors lie in, as its description names it: its size, and the bytes from its
// start that the disc uses (all of them, unless the description gives lengths).
struct DiscFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t used = 0;
};

struct Disc {
  std::string format;  // what described it: "ISO 9660 image", "CUE sheet", ...
  std::vector<DiscFile> files;
  std::vector<Session> sessions;
  std::string title;  // the disc's own, when the description gives one
  std::string performer;

  // Every track of every session, in disc order.
  std::vector<const Track*> tracks() const;
  // The lead-out: the sector after the last track.
  std::uint32_t lead_out() const;
  // The track holding `lba` (in its pregap or after its start), or null.
  const Track* track_at(std::uint32_t lba) const;
};

// Where sector `sector` (counted from the track's first sector, its pregap included) lies: the
// piece, the sector's byte offset in that piece's file and how many sectors of the piece are
// left from it on; nothing past the track's end.
struct SectorPlace {
  const Piece* piece = nullptr;
  std::uint64_t offset = 0;
  std::uint32_t left = 0;
};
std::optional<SectorPlace> place_of(const Track& track, std::uint32_t sector);

// The size in bytes of the file a description names, or nothing when it cannot be read.
using FileSizes = std::function<std::optional<std::uint64_t>(const std::string& name)>;

// Whether a disc keeps its own rules: at least one track, numbers that follow each other, tracks
// that follow each other on the disc without overlapping, pieces that add up to each track. The
// fault in words otherwise.
std::optional<std::string> fault_of(const Disc& disc);

}  // namespace grelm::disc
