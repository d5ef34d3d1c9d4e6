// Fuzzes the CHD CD image reader: any bytes as a whole CHD file either make a disc that keeps the
// model's rules, whose sectors are read or refused with a cause, or are refused in words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "facts/disc/chd/chd_image.h"
#include "facts/disc/disc_reader.h"

namespace {

// Sectors read of one input at most, so that a disc of long silent gaps stays quick.
constexpr std::uint32_t kMaxSectorsRead = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const grelm::disc::chd::ReadAt read = [file](std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > file.size() || out.size() > file.size() - offset) return false;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
  auto opened = grelm::disc::chd::chd_disc("image.chd", size, read);
  if (const auto* fault = std::get_if<std::string>(&opened)) {
    if (fault->empty()) std::abort();
    return 0;
  }
  auto& chd = std::get<grelm::disc::chd::ChdDisc>(opened);
  if (grelm::disc::fault_of(chd.disc) || chd.disc.files.size() != 1) std::abort();
  std::vector<std::unique_ptr<const grelm::disc::PieceFile>> files;
  files.push_back(std::move(chd.file));
  const grelm::disc::DiscReader reader(std::move(chd.disc), std::move(files));
  std::vector<std::uint8_t> sector(2352);
  std::uint32_t budget = kMaxSectorsRead;
  for (const grelm::disc::Track* track : reader.disc().tracks()) {
    const std::span<std::uint8_t> out(sector.data(), track->sector_size());
    for (std::uint32_t lba = track->first(); lba < track->end() && budget > 0; ++lba, --budget) {
      if (!reader.read_sectors(lba, 1, out) && reader.unreadable_cause(lba, 1).empty()) {
        std::abort();
      }
    }
  }
  return 0;
}
