// The request routine shared by the drives the host serves itself (physical and emulated
// CD-ROM drives): reads of 2,048-byte sectors through the drive's own reader, media checks that
// always find a disc, and nothing else.
#pragma once

#include <cstdint>
#include <functional>

#include "ios/abi/ios.h"

namespace grelm::ios {

// Reads `count` sectors from `first` on into `buffer`; false when they could not all be read.
using SectorReader = std::function<bool(std::uint32_t first, std::uint32_t count, void* buffer)>;

// Completes the request: status set, then the routine below the callback pointer called.
void complete(Iop* iop, std::uint32_t status);

// Answers one request with `read_sectors`; a null reader refuses reads.
void serve_host_drive_request(Iop* iop, const SectorReader& read_sectors);

}  // namespace grelm::ios
