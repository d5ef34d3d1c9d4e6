// Sector reads over a disc's pieces.
#include "facts/disc/disc_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "facts/cd_sector.h"
#include "facts/read_fully.h"

namespace grelm::disc {

FileReads descriptor_reads(std::vector<UniqueFd> files) {
  return [files = std::make_shared<const std::vector<UniqueFd>>(std::move(files))](
             std::size_t file, std::uint64_t offset, std::span<std::uint8_t> out) {
    return file < files->size() && pread_fully((*files)[file].get(), offset, out).filled();
  };
}

DiscReader::DiscReader(Disc disc, std::vector<UniqueFd> files)
    : DiscReader(std::move(disc), descriptor_reads(std::move(files))) {}

DiscReader::DiscReader(Disc disc, FileReads reads)
    : disc_(std::move(disc)), reads_(std::move(reads)) {}

bool DiscReader::read_sectors(std::uint32_t lba, std::uint32_t count,
                              std::span<std::uint8_t> out) const {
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
    } else if (!reads_(place->piece->file, place->offset, part)) {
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
