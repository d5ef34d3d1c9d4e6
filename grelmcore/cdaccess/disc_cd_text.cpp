// Reading a disc's CD-Text.
#include "grelmcore/cdaccess/disc_cd_text.h"

#include <vector>

#include "grelmcore/cdaccess/cd_commands.h"

namespace grelm::cd {

cdtext::DiscTitles disc_cd_text(const DriveDescriptor& drive) {
  const int handle = open_drive(target_of(drive));
  if (handle == 0) return {};
  std::vector<std::uint8_t> answer(kCdTextLength);
  const bool read =
      read_cd_text(handle, std::span<std::uint8_t, kCdTextLength>(answer)) == kCommandSuccess;
  close_drive(handle);
  return read ? cdtext::parse_cd_text(answer) : cdtext::DiscTitles{};
}

}  // namespace grelm::cd
