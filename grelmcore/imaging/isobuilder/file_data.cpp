// Sending the files' bytes.
#include "grelmcore/imaging/isobuilder/file_data.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "grelmcore/common/file.h"
#include "platform/regular_file.h"

namespace grelm::iso {
namespace {

std::string with_reason(const char* what, const std::string& path, const std::string& why) {
  return std::string(what) + " " + path + ": " + why;
}

}  // namespace

bool write_file_data(const Layout& layout, const WriteFunction& write, std::string& unreadable) {
  std::array<std::uint8_t, kFilePieceSize> piece;
  for (const IsoEntry* entry : layout.files) {
    std::uint64_t left = entry->size;
    if (left == 0) continue;
    const File file = File::open_read(entry->whole_path.c_str());
    if (!file.is_open()) {
      unreadable = with_reason("cannot open", entry->whole_path, platform::open_error_text(errno));
      return false;
    }
    for (std::uint64_t offset = 0; left > 0;) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      const std::ptrdiff_t got = file.read_at(offset, {piece.data(), wanted});
      if (got < 0) {
        unreadable = with_reason("cannot read", entry->whole_path, std::strerror(errno));
        return false;
      }
      if (static_cast<std::size_t>(got) < wanted) {
        // Zeros in its place would pass off a changed file as the one scanned.
        unreadable = entry->whole_path + " ended after " +
                     std::to_string(offset + static_cast<std::uint64_t>(got)) + " of its " +
                     std::to_string(entry->size) + " bytes while the image was made";
        return false;
      }
      const std::size_t sent = sectors_for(wanted) * kSectorSize;
      std::memset(piece.data() + wanted, 0, sent - wanted);
      if (!write(piece.data(), sent)) return false;
      offset += wanted;
      left -= wanted;
    }
  }
  return true;
}

}  // namespace grelm::iso
