// What a drive shows Linux right now: nothing, the CD file system of its disc, or the tracks of
// an audio disc. Every use starts with a media check through the drive's calldown chain; a
// changed medium is mounted afresh under a new generation, so nothing read from the old disc is
// ever passed off as the new one's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ios/cdfs/audio_tracks.h"
#include "ios/cdfs/cd_volume.h"
#include "ios/control_devices.h"
#include "ios/supervisor.h"

namespace grelm::ios {

enum class MediumKind { kEmpty, kCdFileSystem, kAudio, kUnreadable };

class DriveMedium {
 public:
  // `control` answers the drive's queries and raw reads; it is null for drives without a
  // driver of this system (physical drives), which only ever show a CD file system.
  DriveMedium(IoSupervisor& supervisor, Dcb* dcb, ControlDevices* control);
  ~DriveMedium();
  DriveMedium(const DriveMedium&) = delete;
  DriveMedium& operator=(const DriveMedium&) = delete;

  char letter() const { return IoSupervisor::state_of(dcb_).letter; }
  std::recursive_mutex& lock() { return IoSupervisor::state_of(dcb_).lock; }

  // Checks the medium and mounts it again when it changed; call with lock() held. The current
  // generation.
  std::uint64_t refresh();

  MediumKind kind() const { return kind_; }
  std::uint64_t generation() const { return generation_; }
  const cdfs::CdVolume* volume() const { return volume_.get(); }
  const cdfs::AudioTracks* audio() const { return audio_ ? &*audio_ : nullptr; }
  // Raw frames of the audio disc, through the driver's raw read; false unless every frame was
  // delivered.
  bool read_frames(std::uint32_t first, std::uint32_t count, std::uint8_t* out);

 private:
  class DriveSectors;

  void mount();
  void unmount();
  std::uint32_t media_check();

  IoSupervisor& supervisor_;
  Dcb* dcb_;
  ControlDevices* control_;
  MediumKind kind_ = MediumKind::kEmpty;
  bool mounted_once_ = false;
  std::uint64_t generation_ = 1;
  std::unique_ptr<DriveSectors> sectors_;
  std::unique_ptr<cdfs::CdVolume> volume_;
  std::optional<cdfs::AudioTracks> audio_;
};

}  // namespace grelm::ios
