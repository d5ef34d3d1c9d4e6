// The running virtual drive driver as the host will serve it, played in the test process: the
// 9x port driver on "\\.\GRELM98" (requests 100 to 104) or the NT driver on "\\.\GRELMCD" (its
// four requests), answering as those drivers do, and noting every request it gets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/platform_identity.h"
#include "tests/platform/served_device.h"

namespace grelm::drives::testing {

inline constexpr std::uint16_t kEmpty = 0xFFFF;
inline constexpr std::uint16_t kDataImage = 0;
inline constexpr std::uint16_t kAudioImage = 1;

struct ReceivedRequest {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> output;  // as the caller sent it
};

// How the fake answers an insert into a drive.
enum class InsertBehaviour {
  Take,            // the image goes in, as it does for a valid image
  Refuse,          // the drive stays empty and the answer says so
  TakeThenLoseIt,  // the answer says the image went in, but the drive is empty right after,
                   // as when another program ejects it at once
};

class FakeDriver {
 public:
  explicit FakeDriver(platform::PlatformId platform);

  void add_virtual_drive(char letter);
  // Known to the 9x driver's identify request by its own vendor text, claimed by neither.
  void add_physical_drive(char letter, const std::string& vendor);
  void set_image_type(char letter, std::uint16_t image_type);
  void set_insert_behaviour(char letter, InsertBehaviour behaviour);

  std::uint16_t image_type(char letter) const;
  // The path of the last image inserted into the drive, as the driver read it.
  std::string inserted_path(char letter) const;
  std::vector<ReceivedRequest> requests(std::uint32_t code) const;

 private:
  struct Drive {
    bool is_virtual = false;
    std::string vendor;
    std::uint16_t image_type = kEmpty;
    std::string image;
    InsertBehaviour insert_behaviour = InsertBehaviour::Take;
  };

  std::uint32_t handle(std::uint32_t code, std::span<const std::uint8_t> input,
                       std::span<std::uint8_t> output);
  std::uint32_t handle_win9x(std::uint32_t code, std::span<const std::uint8_t> input,
                             std::span<std::uint8_t> output);
  std::uint32_t handle_nt(std::uint32_t code, std::span<std::uint8_t> buffer);
  Drive* virtual_drive(char letter);
  std::uint32_t insert(char letter, const std::string& path);
  std::uint32_t eject(char letter);
  std::uint32_t query(char letter, std::span<std::uint8_t> output);

  const platform::PlatformId platform_;
  mutable std::mutex mutex_;
  std::map<char, Drive> drives_;
  std::vector<ReceivedRequest> requests_;
  // Last, so that serving stops before the drives go.
  std::unique_ptr<platform::testing::ServedDevice> device_;
};

}  // namespace grelm::drives::testing
