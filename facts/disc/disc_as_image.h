// A disc of any format as the suite's own images show it: the image type it packs into and the
// table of contents a drive answers for it, so that a disc served in place and its packed image
// look the same.
#pragma once

#include <array>
#include <cstdint>

#include "facts/disc/disc.h"
#include "facts/image_format.h"

namespace grelm::disc {

// A disc of the single data track 1 is a data image of its user data, any other an audio image
// of whole frames.
image::ImageType image_type_of(const Disc& disc);

// The READ TOC response of LBA addresses: a descriptor for each track, then the lead-out's.
std::array<std::uint8_t, image::kTocSize> raw_toc_of(const Disc& disc);

}  // namespace grelm::disc
