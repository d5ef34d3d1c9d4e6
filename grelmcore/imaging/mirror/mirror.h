// Disc mirroring: gm_mirror and gm_mirror_drive (grelmcore.h) are these with the reason left out.
#pragma once

#include <cstdint>
#include <string>

#include "grelmcore/grelmcore.h"

namespace grelm::mirror {

struct MirrorRequest {
  const char* image_path = nullptr;
  const char* title = nullptr;
  const char* maker = nullptr;
  const char* password = nullptr;
  GmProgressProc progress = nullptr;
  std::int32_t compress = 0;
};

// True when the disc was copied into the image completely; otherwise `reason` tells why
// ("stopped" when the progress callback stopped it). A stopped mirror leaves its partial image at
// the path; a failed one leaves the path as it was.
bool mirror_disc(const DriveDescriptor& drive, const MirrorRequest& request, std::string& reason);
// The same for the drive of a letter.
bool mirror_letter(std::int32_t letter, const MirrorRequest& request, std::string& reason);

}  // namespace grelm::mirror
