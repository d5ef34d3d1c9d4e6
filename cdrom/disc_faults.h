// Read faults an emulated disc can be given, so that careful reading can be tried on it: from the
// environment variable GRELM_DISC_FAULTS, entries apart by spaces, each "LBA:fail" (every read of
// the frame fails with a medium error), "LBA:noisy" (every read gives other bytes, never the same
// twice), "LBA:unstable:N" (the first N reads give other bytes, later reads the frame's own) or
// "LBA:flagged:N" (the first N reads give other bytes and mark all of them in the C2 error
// pointers). Unset or empty: a disc that reads as its files hold it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "facts/cd_sector.h"

namespace grelm::platform {

inline constexpr char kDiscFaultsVariable[] = "GRELM_DISC_FAULTS";

class DiscFaults {
 public:
  // The faults the environment gives; the reason in words when an entry is malformed.
  static std::variant<DiscFaults, std::string> from_environment();

  DiscFaults() = default;
  DiscFaults(DiscFaults&& other) noexcept : faults_(std::move(other.faults_)) {}

  // What this read of the frame at `lba` gives: false for a failed read; otherwise `frame` as
  // this read gives it, and `flagged` true when the drive marks its bytes as unreliable.
  bool read(std::uint32_t lba, std::span<std::uint8_t, cd::kRawSectorSize> frame, bool& flagged);

 private:
  enum class Kind { Fail, Noisy, Unstable, Flagged };
  struct Fault {
    Kind kind;
    unsigned bad_reads = 0;  // of Unstable and Flagged
    unsigned reads = 0;      // so far
  };
  static std::optional<Fault> parse(const std::string& kind, const std::string& count);

  std::mutex mutex_;  // guards the faults' read counts: one disc may serve several threads
  std::map<std::uint32_t, Fault> faults_;
};

}  // namespace grelm::platform
