// Sending the files' bytes piece by piece as the reader hands them out.
#include "grelmcore/imaging/isobuilder/file_data.h"

#include <algorithm>

#include "grelmcore/imaging/isobuilder/read_ahead.h"

namespace grelm::iso {

// Cuts the reader's chunks into write calls of at most kFilePieceSize, each rounded up to whole
// sectors: 5,000 bytes go out as 6,144. A chunk's bytes are sent before its failure is looked at,
// which then ends the build.
bool write_file_data(const Layout& layout, const WriteFunction& write, std::string& unreadable,
                     unsigned readers) {
  FileDataReader reader(layout.files, readers);
  while (const FileDataReader::Chunk* chunk = reader.next()) {
    for (std::size_t at = 0; at < chunk->length; at += kFilePieceSize) {
      const std::size_t piece = std::min(chunk->length - at, kFilePieceSize);
      if (!write(chunk->bytes + at, sectors_for(piece) * kSectorSize)) return false;
    }
    if (!chunk->failure.empty()) {
      unreadable = chunk->failure;
      return false;
    }
  }
  return true;
}

}  // namespace grelm::iso
