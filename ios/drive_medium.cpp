// Mounting a drive's medium for Linux.
#include "ios/drive_medium.h"

#include <cstring>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/raw_toc.h"

namespace grelm::ios {
namespace {

using namespace grelm::drives;
// Decides what a drive shows and ties each read to one mount of it. When the medium changed,
// current raises the generation and builds a new Mounted, whose sector cache reads through
// read_sectors with that generation; audio frames go through read_frames. Both check still_current
// under the drive's lock, so a read for an older mount fails. current takes mounting_ before the
// drive's lock and releases the latter before mounting, whose requests take it one by one.
constexpr std::uint16_t kAudioImage = 1;
// The supervisor hands the driver at most this many sectors in one read.
constexpr std::uint32_t kSectorsPerRead = 16 * 32;

}  // namespace

DriveMedium::DriveMedium(IoSupervisor& supervisor, Dcb* dcb, ControlDevices* control)
    : supervisor_(supervisor), dcb_(dcb), control_(control) {}

// The mount goes first: its read-ahead threads may still be asking the drive for blocks.
DriveMedium::~DriveMedium() { view_.reset(); }

void DriveMedium::note_change() {
  check_due_ = true;
  // Let go of after the lock: its read-ahead threads may still be waiting for the drive.
  View old;
  const std::lock_guard mounting(mounting_);
  old.swap(view_);
}

bool DriveMedium::still_current(std::uint64_t generation, std::uint32_t status) {
  // The driver's announcement stays until the medium is checked, so that every read sees it.
  if ((dcb_->vrp->event_flags & (VRP_EVENT_MEDIA_CHANGED | VRP_EVENT_REMOUNT)) != 0 ||
      status == IORS_UNCERTAIN_MEDIA) {
    changed_ = true;
    check_due_ = true;
  }
  return !changed_ && generation == generation_;
}

DriveMedium::View DriveMedium::current() {
  const std::lock_guard mounting(mounting_);
  std::unique_lock drive(lock(), std::defer_lock);
  if (check_due_.exchange(false) || view_ == nullptr) {
    drive.lock();
  } else if (!drive.try_lock()) {
    return view_;
  }
  Ior check{};
  check.func = IOR_MEDIA_CHECK;
  const std::uint32_t status = supervisor_.submit(dcb_, check);
  still_current(generation_, status);
  dcb_->vrp->event_flags = 0;
  const bool empty = status == IORS_NOT_READY;
  const bool shown = view_ != nullptr && (view_->volume != nullptr || view_->audio);
  if (view_ != nullptr && !changed_ && !(empty && shown)) return view_;
  changed_ = false;
  const std::uint64_t generation = ++generation_;
  drive.unlock();
  auto next = std::make_shared<Mounted>();
  next->generation = generation;
  if (!empty) mount(*next);
  view_ = std::move(next);
  return view_;
}

bool DriveMedium::read_sectors(std::uint64_t generation, std::uint32_t lba, std::uint32_t count,
                               std::uint8_t* out) {
  const std::shared_lock drive(lock());
  if (!still_current(generation, IORS_SUCCESS)) return false;
  while (count > 0) {
    const std::uint32_t piece = count < kSectorsPerRead ? count : kSectorsPerRead;
    Ior ior{};
    ior.func = IOR_READ;
    ior.start_addr[0] = lba;
    ior.xfer_count = piece;
    ior.buffer_ptr = out;
    const std::uint32_t status = supervisor_.submit(dcb_, ior);
    if (status != IORS_SUCCESS) {
      still_current(generation, status);
      return false;
    }
    lba += piece;
    count -= piece;
    out += std::size_t{piece} * cdfs::kSectorSize;
  }
  return true;
}

void DriveMedium::mount(Mounted& view) {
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
    view.audio.emplace(tracks ? *tracks : std::vector<cd::Track>());
    view.made = control_->image_date(letter());
    return;
  }

  const std::uint64_t generation = view.generation;
  view.sectors = std::make_unique<BlockCache>(
      [this, generation](std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
        return read_sectors(generation, lba, count, out);
      });
  cdfs::MountResult mounted = cdfs::CdVolume::mount(*view.sectors);
  if (mounted.status == cdfs::MountStatus::kMounted) {
    view.volume = std::move(mounted.volume);
  } else {
    view.sectors.reset();
  }
}

bool DriveMedium::read_frames(const Mounted& view, std::uint32_t first, std::uint32_t count,
                              std::uint8_t* out) {
  if (control_ == nullptr) return false;
  const auto request = encode_sector_request({static_cast<std::uint8_t>(letter()), first, count});
  const std::size_t wanted = std::size_t{count} * kReadRawSectorBytes;
  // Held over both the check and the request, so no other holder of the lock can take in a change
  // between them.
  const std::lock_guard drive(lock());
  if (!still_current(view.generation, IORS_SUCCESS)) return false;
  // The driver stops at the first frame it cannot read: anything short is a failed read.
  return control_->grelm98_request(kRequestReadRaw, request, {out, wanted}).bytes_returned ==
         wanted;
}

}  // namespace grelm::ios
