// Feeds hostile library files to the "category.inf" loader, and checks that what it loads
// writes back to bytes that load to the same library.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "grelmdesk/library/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  grelmdesk::CImageLibrary library;
  if (!grelmdesk::decode_library(std::span(data, size), library)) {
    return 0;
  }
  const std::vector<std::uint8_t> written = grelmdesk::encode_library(library);
  grelmdesk::CImageLibrary again;
  if (!grelmdesk::decode_library(written, again) || grelmdesk::encode_library(again) != written) {
    std::abort();
  }
  return 0;
}
