// Requests to the drives the host serves itself.
#include "ios/host_port.h"

namespace grelm::ios {

void complete(Iop* iop, std::uint32_t status) {
  iop->ior.status = status;
  if (iop->callback_ptr <= iop->callbacks) return;
  --iop->callback_ptr;
  iop->callback_ptr->routine(iop);
}

void serve_host_drive_request(Iop* iop, const SectorReader& read_sectors) {
  Ior& ior = iop->ior;
  switch (ior.func) {
    case IOR_READ:
      if (!read_sectors || (ior.flags & IORF_SCATTER_GATHER) != 0) {
        complete(iop, IORS_NOT_SUPPORTED);
        return;
      }
      complete(iop, read_sectors(ior.start_addr[0], ior.xfer_count, ior.buffer_ptr)
                        ? IORS_SUCCESS
                        : IORS_INCOMPLETE);
      return;
    case IOR_MEDIA_CHECK:
    case IOR_MEDIA_CHECK_RESET:
      complete(iop, IORS_SUCCESS);
      return;
    default:
      complete(iop, IORS_NOT_SUPPORTED);
      return;
  }
}

}  // namespace grelm::ios
