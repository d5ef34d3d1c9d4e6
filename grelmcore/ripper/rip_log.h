// The log a rip writes beside its files: the drive, the read offset (0: no offset is applied),
// the mode, the disc's identifiers, and for every track read its frames, the CRC-32 and
// AccurateRip v1 and v2 checksums of its audio, whether its reads were confirmed and the positions
// a secure rip found suspicious.
#pragma once

#include <span>
#include <string>

#include "grelmcore/ripper/disc_ripper.h"

namespace grelm::ripper {

// The log's text.
std::string rip_log_text(std::span<const TrackToRip> tracks, const RipChoices& choices,
                         const RipOutcome& outcome);

// Writes the log at `path`; false with the reason, and no file, when it cannot be written whole.
bool write_rip_log(const std::string& path, const std::string& text, std::string& reason);

}  // namespace grelm::ripper
