// Sending the files' bytes.
#include "grelmcore/imaging/isobuilder/file_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "grelmcore/common/file.h"

namespace grelm::iso {

bool write_file_data(const Layout& layout, const WriteFunction& write) {
  std::array<std::uint8_t, kFilePieceSize> piece;
  for (const IsoEntry* entry : layout.files) {
    const File file = File::open_read(entry->whole_path.c_str());
    std::uint64_t left = entry->size;
    for (std::uint64_t offset = 0; left > 0;) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      std::ptrdiff_t got = file.is_open() ? file.read_at(offset, {piece.data(), wanted}) : 0;
      got = std::max<std::ptrdiff_t>(got, 0);
      const std::size_t sent = sectors_for(wanted) * kSectorSize;
      std::memset(piece.data() + got, 0, sent - static_cast<std::size_t>(got));
      if (!write(piece.data(), sent)) return false;
      offset += wanted;
      left -= wanted;
    }
  }
  return true;
}

}  // namespace grelm::iso
