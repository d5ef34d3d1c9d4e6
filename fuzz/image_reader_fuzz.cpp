// Feeds hostile image files to every reader of the library: header inspection, the raw sector
// reader, the block reader and the checksum trailer's reader.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "facts/image_format.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/block_reader.h"
#include "grelmcore/image/checksums.h"
#include "hostile_image.h"

// Each run writes one scratch file, passes its path to the readers in turn and removes it at the
// end. Results mostly go unchecked: the run looks for crashes, not for wrong answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = grelm::fuzz::write_scratch_image(grelm::fuzz::hostile_image(data, size));

  std::int32_t is_protected = 0;
  gm_valid_image(path.c_str(), &is_protected);
  gm_chkpwd(path.c_str(), "password");
  ImageInfo info;
  gm_info(path.c_str(), &info);

  static std::vector<std::uint8_t> sectors(70 * grelm::image::kAudioSectorSize);
  if (gm_open_file(path.c_str()) == 1) {
    gm_read_file(sectors.data(), 0, 70);
    // Starts at 507 and ends at 576, so the read crosses sector 512.
    gm_read_file(sectors.data(), 16 * 32 - 5, 70);
    // In 32 bits, 0xFFFFFFF0 + 20 wraps to 4.
    gm_read_file(sectors.data(), 0xFFFFFFF0, 20);
    gm_close_file();
  }

  grelm::image::BlockReader blocks;
  if (blocks.open(path.c_str())) {
    for (std::uint32_t k = 0; k < grelm::fuzz::kFuzzedEntries; ++k) {
      blocks.load(k, grelm::image::kDataBlockSize);
    }
  }
  grelm::image::find_trailer(path.c_str());
  // Decodes the raw input directly, without needing a trailer to be found first.
  grelm::image::decode_trailer({data, size});
  std::remove(path.c_str());
  return 0;
}
