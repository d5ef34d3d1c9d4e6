// What a drive shows Linux right now: nothing, the CD file system of its disc, or the tracks of
// an audio disc. A media check through the drive's calldown chain comes before what is shown; a
// changed medium is mounted afresh under a new generation, and every read of the drive made for
// an older one fails, so nothing read from the old disc is ever passed off as the new one's, nor
// the other way round.
//
// The drive's lock is held for each request of the drive and for nothing else: names, attributes
// and kept blocks are served while another request of the same drive is in progress. Reads of
// the medium hold it together, so that several readers have the driver decode for each at once;
// a media check, an insert or an eject waits for the reads in progress, and they for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ios/block_cache.h"
#include "ios/cdfs/audio_tracks.h"
#include "ios/cdfs/cd_volume.h"
#include "ios/control_devices.h"
#include "ios/supervisor.h"

namespace grelm::ios {

class DriveMedium {
 public:
  // One mount of a medium. Shared by the requests that use it, so that it stays whole while they
  // do, though a later one replaces it.
  struct Mounted {
    std::uint64_t generation = 0;
    std::unique_ptr<BlockCache> sectors;  // of a CD file system
    std::unique_ptr<cdfs::CdVolume> volume;
    std::optional<cdfs::AudioTracks> audio;
    // When the image of an audio disc was made: the date its tracks carry.
    std::optional<std::int64_t> made;
  };
  using View = std::shared_ptr<const Mounted>;

  // `control` answers the drive's queries and raw reads; it is null for drives without a
  // driver of this system (physical drives), which only ever show a CD file system.
  DriveMedium(IoSupervisor& supervisor, Dcb* dcb, ControlDevices* control);
  ~DriveMedium();
  DriveMedium(const DriveMedium&) = delete;
  DriveMedium& operator=(const DriveMedium&) = delete;

  char letter() const { return IoSupervisor::state_of(dcb_).letter; }

  // What the drive shows, mounted again when the medium changed. The medium is checked when the
  // drive is free, and waited for when a change was noted; while another request of the drive is
  // in progress nothing can change it, and the current mount is shown at once.
  View current();
  // The medium changed, or may have: the next use waits to check it, and the mount of the old
  // medium goes (its kept blocks and names) once the requests still using it end, instead of
  // staying until the drive is next used.
  void note_change();

  // Raw frames of the audio disc `view` shows, through the driver's raw read; false unless every
  // frame was delivered.
  bool read_frames(const Mounted& view, std::uint32_t first, std::uint32_t count,
                   std::uint8_t* out);

 private:
  DriveLock& lock() { return IoSupervisor::state_of(dcb_).lock; }
  // Sectors of the medium of `generation`, in as few requests as the supervisor allows.
  bool read_sectors(std::uint64_t generation, std::uint32_t lba, std::uint32_t count,
                    std::uint8_t* out);
  // With the drive's lock held either way: takes in a change the driver announced or answered
  // with, and says whether `generation` is still the medium's.
  bool still_current(std::uint64_t generation, std::uint32_t status);
  void mount(Mounted& view);

  IoSupervisor& supervisor_;
  Dcb* dcb_;
  ControlDevices* control_;
  std::atomic<bool> check_due_ = true;
  // Held while the medium is checked and mounted; the drive's lock only for each request.
  std::mutex mounting_;
  View view_;
  // The generation of the medium in the drive, changed with the drive's lock held alone; and
  // whether the medium changed since it was last mounted, noted by reads holding it together.
  std::uint64_t generation_ = 1;
  std::atomic<bool> changed_ = true;
};

}  // namespace grelm::ios
