// ALSA's file device for tests: an ALSA configuration, written once per test process, defines a
// playback device that stores every byte it is given in a file and plays at no pace, so no sound
// card is needed; optionally over a device that keeps a configured number of frames queued.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grelmdesk::test {

class AlsaCapture {
 public:
  // With a delay, the device reports that many frames (or all it holds, when fewer) as queued.
  explicit AlsaCapture(std::optional<std::uint32_t> delay_frames = std::nullopt);
  ~AlsaCapture();
  AlsaCapture(const AlsaCapture&) = delete;
  AlsaCapture& operator=(const AlsaCapture&) = delete;

  // The ALSA device name that writes into this capture's file.
  const std::string& device() const { return device_; }
  // Every byte that reached the device so far.
  std::vector<std::uint8_t> bytes() const;

 private:
  std::filesystem::path folder_;
  std::string device_;
};

// A device name that no configuration defines.
inline constexpr char kMissingDevice[] = "grelm_no_such_device";

}  // namespace grelmdesk::test
