// Image type and table of contents of a disc.
#include "facts/disc/disc_as_image.h"

#include <vector>

#include "facts/byte_order.h"
#include "facts/raw_toc.h"

namespace grelm::disc {

image::ImageType image_type_of(const Disc& disc) {
  const std::vector<const Track*> tracks = disc.tracks();
  const bool one_data_track =
      tracks.size() == 1 && tracks[0]->number == 1 && is_data(tracks[0]->mode);
  return one_data_track ? image::ImageType::Data : image::ImageType::Audio;
}

std::array<std::uint8_t, image::kTocSize> raw_toc_of(const Disc& disc) {
  std::array<std::uint8_t, image::kTocSize> toc{};
  const std::vector<const Track*> tracks = disc.tracks();
  if (tracks.empty() || tracks.size() > cd::kLastTrackNumber) return toc;
  std::size_t index = 0;
  const auto add = [&toc, &index](std::uint8_t number, std::uint8_t control, std::uint32_t lba) {
    std::uint8_t* descriptor = &toc[cd::raw_toc_descriptor_offset(index++)];
    descriptor[1] = control;
    descriptor[2] = number;
    store_be32(descriptor + cd::kRawTocAddressOffset, lba);
  };
  for (const Track* track : tracks) add(track->number, track->control(), track->start);
  add(cd::kLeadOutTrackNumber, tracks.back()->control(), disc.lead_out());
  store_be16(toc.data(), static_cast<std::uint16_t>(cd::raw_toc_descriptor_offset(index) - 2));
  toc[2] = tracks.front()->number;
  toc[3] = tracks.back()->number;
  return toc;
}

}  // namespace grelm::disc
