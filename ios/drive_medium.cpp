// Mounting a drive's medium for Linux.
#include "ios/drive_medium.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/raw_toc.h"

namespace grelm::ios {
namespace {

using namespace grelm::drives;
constexpr std::uint16_t kAudioImage = 1;
// The supervisor hands the driver at most this many sectors in one read.
constexpr std::uint32_t kSectorsPerRead = 16 * 32;

}  // namespace

// The drive's 2,048-byte sectors through IOR_READ.
class DriveMedium::DriveSectors : public cdfs::SectorSource {
 public:
  DriveSectors(IoSupervisor& supervisor, Dcb* dcb) : supervisor_(supervisor), dcb_(dcb) {}

  bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    std::lock_guard lock(IoSupervisor::state_of(dcb_).lock);
    while (count > 0) {
      const std::uint32_t piece = count < kSectorsPerRead ? count : kSectorsPerRead;
      Ior ior{};
      ior.func = IOR_READ;
      ior.start_addr[0] = lba;
      ior.xfer_count = piece;
      ior.buffer_ptr = out;
      if (supervisor_.submit(dcb_, ior) != IORS_SUCCESS) return false;
      lba += piece;
      count -= piece;
      out += std::size_t{piece} * cdfs::kSectorSize;
    }
    return true;
  }

 private:
  IoSupervisor& supervisor_;
  Dcb* dcb_;
};

DriveMedium::DriveMedium(IoSupervisor& supervisor, Dcb* dcb, ControlDevices* control)
    : supervisor_(supervisor), dcb_(dcb), control_(control) {}

DriveMedium::~DriveMedium() = default;

std::uint32_t DriveMedium::media_check() {
  Ior ior{};
  ior.func = IOR_MEDIA_CHECK;
  return supervisor_.submit(dcb_, ior);
}

std::uint64_t DriveMedium::refresh() {
  const std::uint32_t status = media_check();
  Vrp& vrp = *dcb_->vrp;
  const bool announced = (vrp.event_flags & (VRP_EVENT_MEDIA_CHANGED | VRP_EVENT_REMOUNT)) != 0;
  vrp.event_flags = 0;
  if (status == IORS_NOT_READY) {
    if (kind_ != MediumKind::kEmpty) unmount();
    mounted_once_ = true;
    return generation_;
  }
  if (status == IORS_UNCERTAIN_MEDIA || announced || !mounted_once_) {
    unmount();
    mount();
    mounted_once_ = true;
  }
  return generation_;
}

void DriveMedium::unmount() {
  volume_.reset();
  sectors_.reset();
  audio_.reset();
  kind_ = MediumKind::kEmpty;
  ++generation_;
}

void DriveMedium::mount() {
  std::uint8_t query[kQueryBufferSize] = {};
  std::uint16_t type = 0;
  if (control_ != nullptr) {
    store_le32(query, static_cast<std::uint8_t>(letter()));
    std::uint8_t out[kQueryBufferSize];
    std::memcpy(out, query, sizeof(out));
    control_->grelm98_request(kRequestQuery, query, out);
    std::memcpy(query, out, sizeof(out));
    type = load_le16(&query[kQueryImageTypeOffset]);
    if (type == kEmptyDriveImageType) return;
  }

  if (type == kAudioImage) {
    // A table the track list refuses shows an empty folder.
    const std::optional<std::vector<cd::Track>> tracks =
        cd::parse_raw_toc(std::span<const std::uint8_t>(query).subspan(kQueryTocOffset));
    audio_.emplace(tracks ? *tracks : std::vector<cd::Track>());
    kind_ = MediumKind::kAudio;
    return;
  }

  sectors_ = std::make_unique<DriveSectors>(supervisor_, dcb_);
  cdfs::MountResult mounted = cdfs::CdVolume::mount(*sectors_);
  if (mounted.status == cdfs::MountStatus::kMounted) {
    volume_ = std::move(mounted.volume);
    kind_ = MediumKind::kCdFileSystem;
  } else {
    sectors_.reset();
    kind_ = MediumKind::kUnreadable;
  }
}

bool DriveMedium::read_frames(std::uint32_t first, std::uint32_t count, std::uint8_t* out) {
  if (control_ == nullptr) return false;
  const auto request = encode_sector_request({static_cast<std::uint8_t>(letter()), first, count});
  const std::size_t wanted = std::size_t{count} * kReadRawSectorBytes;
  // The driver stops at the first frame it cannot read: anything short is a failed read.
  return control_->grelm98_request(kRequestReadRaw, request, {out, wanted}).bytes_returned ==
         wanted;
}

}  // namespace grelm::ios
