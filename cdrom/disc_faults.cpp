// Parsing the faults and applying them read by read.
#include "cdrom/disc_faults.h"

#include <cstdlib>
#include <sstream>

namespace grelm::platform {

std::variant<DiscFaults, std::string> DiscFaults::from_environment() {
  DiscFaults faults;
  const char* text = std::getenv(kDiscFaultsVariable);
  std::istringstream entries(text != nullptr ? text : "");
  for (std::string entry; entries >> entry;) {
    std::istringstream fields(entry);
    std::string lba, kind, count;
    std::getline(fields, lba, ':');
    std::getline(fields, kind, ':');
    std::getline(fields, count);
    char* end = nullptr;
    const unsigned long address = std::strtoul(lba.c_str(), &end, 10);
    const std::optional<Fault> fault = parse(kind, count);
    if (lba.empty() || *end != '\0' || !fault) {
      return std::string(kDiscFaultsVariable) + ": \"" + entry +
             "\" is none of LBA:fail, LBA:noisy, LBA:unstable:N and LBA:flagged:N";
    }
    faults.faults_[static_cast<std::uint32_t>(address)] = *fault;
  }
  return faults;
}

std::optional<DiscFaults::Fault> DiscFaults::parse(const std::string& kind,
                                                   const std::string& count) {
  if (kind == "fail" && count.empty()) return Fault{Kind::Fail};
  if (kind == "noisy" && count.empty()) return Fault{Kind::Noisy};
  if (kind != "unstable" && kind != "flagged") return std::nullopt;
  char* end = nullptr;
  const unsigned long reads = std::strtoul(count.c_str(), &end, 10);
  if (count.empty() || *end != '\0') return std::nullopt;
  return Fault{kind == "unstable" ? Kind::Unstable : Kind::Flagged, static_cast<unsigned>(reads)};
}

bool DiscFaults::read(std::uint32_t lba, std::span<std::uint8_t, cd::kRawSectorSize> frame,
                      bool& flagged) {
  flagged = false;
  std::lock_guard lock(mutex_);
  const auto found = faults_.find(lba);
  if (found == faults_.end()) return true;
  Fault& fault = found->second;
  const unsigned read = fault.reads++;
  if (fault.kind == Kind::Fail) return false;
  const bool bad = fault.kind == Kind::Noisy || read < fault.bad_reads;
  if (!bad) return true;
  // Each bad read differs from the frame, and from every other bad read, in a byte of its own.
  frame[read % cd::kRawSectorSize] ^= static_cast<std::uint8_t>(1 + read / cd::kRawSectorSize);
  flagged = fault.kind == Kind::Flagged;
  return true;
}

}  // namespace grelm::platform
