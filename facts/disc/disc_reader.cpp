// Sector reads over a disc's pieces.
#include "facts/disc/disc_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "facts/cd_sector.h"
#include "facts/read_fully.h"

namespace grelm::disc {
namespace {

class OpenFile final : public PieceFile {
 public:
  explicit OpenFile(UniqueFd fd) : fd_(std::move(fd)) {}
  bool read(std::uint64_t offset, std::span<std::uint8_t> out, std::string* fault) const override {
    const ReadResult got = pread_fully(fd_.get(), offset, out);
    if (!got.filled() && fault != nullptr) {
      *fault = "byte " + std::to_string(offset + got.count) + " cannot be read: " +
               (got.stop == ReadStop::Error ? std::strerror(got.error) : "the file ends first");
    }
    return got.filled();
  }

 private:
  UniqueFd fd_;
};

std::vector<std::unique_ptr<const PieceFile>> as_pieces(std::vector<UniqueFd> fds) {
  std::vector<std::unique_ptr<const PieceFile>> files;
  for (UniqueFd& fd : fds) files.push_back(std::make_unique<OpenFile>(std::move(fd)));
  return files;
}

}  // namespace

DiscReader::DiscReader(Disc disc, std::vector<UniqueFd> files)
    : DiscReader(std::move(disc), as_pieces(std::move(files))) {}

DiscReader::DiscReader(Disc disc, std::vector<std::unique_ptr<const PieceFile>> files)
    : disc_(std::move(disc)), files_(std::move(files)) {}

bool DiscReader::read_sectors(std::uint32_t lba, std::uint32_t count,
                              std::span<std::uint8_t> out) const {
  return read(lba, count, out, nullptr);
}

std::string DiscReader::unreadable_cause(std::uint32_t lba, std::uint32_t count) const {
  const Track* track = disc_.track_at(lba);
  if (track == nullptr || count > track->end() - lba) {
    return "sectors " + std::to_string(lba) + " to " + std::to_string(lba + count - 1) +
           " do not lie in one track";
  }
  std::vector<std::uint8_t> out(std::size_t{count} * track->sector_size());
  std::string fault;
  if (read(lba, count, out, &fault)) return {};
  return "sectors " + std::to_string(lba) + " to " + std::to_string(lba + count - 1) + ": " + fault;
}

bool DiscReader::read(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> out,
                      std::string* fault) const {
  const Track* track = disc_.track_at(lba);
  if (track == nullptr || count > track->end() - lba ||
      out.size() != std::uint64_t{count} * track->sector_size()) {
    return false;
  }
  std::uint32_t sector = lba - track->first();
  std::size_t at = 0;
  while (at < out.size()) {
    const std::optional<SectorPlace> place = place_of(*track, sector);
    if (!place) return false;
    // The rest of the piece in one read.
    const std::size_t taken =
        std::min<std::size_t>(out.size() - at, std::size_t{place->left} * track->sector_size());
    const std::span<std::uint8_t> part = out.subspan(at, taken);
    if (place->piece->file == Piece::kSilence) {
      std::fill(part.begin(), part.end(), std::uint8_t{0});
    } else if (place->piece->file >= files_.size() || place->piece->file >= disc_.files.size()) {
      return false;
    } else if (!files_[place->piece->file]->read(place->offset, part, fault)) {
      if (fault != nullptr) *fault = disc_.files[place->piece->file].name + ": " + *fault;
      return false;
    }
    at += taken;
    sector += static_cast<std::uint32_t>(taken / track->sector_size());
  }
  return true;
}

bool DiscReader::read_user_data(std::uint32_t lba, std::span<std::uint8_t> out) const {
  const Track* track = disc_.track_at(lba);
  if (track == nullptr || !is_data(track->mode) || out.size() != cd::kUserDataSize) return false;
  if (track->mode == TrackMode::Mode1Cooked) return read_sectors(lba, 1, out);
  std::uint8_t whole[cd::kRawSectorSize];
  if (!read_sectors(lba, 1, whole)) return false;
  std::copy_n(whole + cd::kUserDataOffset, cd::kUserDataSize, out.begin());
  return true;
}

}  // namespace grelm::disc
