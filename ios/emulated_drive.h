// The host's own port for emulated CD-ROM drives (letters that play a CUE/BIN disc): a DCB that
// names the drive by the SCSI address the pass-through layer gives it, and a request routine
// that reads the 2,048-byte sectors of its data track, so that the identify and sector requests
// of the 9x driver and the host's CD file system mounts work for it as for a physical drive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ios/abi/ios.h"
#include "platform/drive_letter.h"

namespace grelm::ios {

// The DCB, ready for IoSupervisor::add_host_drive with the request routine below; the disc stays
// open until close_emulated_drive. Nothing, with the reason in `error`, when the disc cannot be
// played.
std::optional<Dcb> emulated_drive_dcb(const std::filesystem::path& cue_sheet,
                                      platform::DriveLetter letter, std::string& error);
void emulated_drive_request(Iop* iop);
void close_emulated_drive(Dcb& dcb);

}  // namespace grelm::ios
