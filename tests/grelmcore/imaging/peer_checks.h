// The checks that real ISO 9660 readers run on a built file system: isoinfo, xorriso and bsdtar
// must accept it, files extracted with Rock Ridge names must equal the source, and the Joliet
// tree must show the source's names (each cut to 64 characters).
#pragma once

#include <string>

namespace grelm::test {

// Runs every check on the file system in `iso_path` built from `source`, using `work` as scratch
// space; failures are reported through the test.
void check_with_peer_readers(const std::string& source, const std::string& iso_path,
                             const std::string& work);

// Writes the file system an image holds to `iso_path`.
void save_iso_of_image(const std::string& image_path, const std::string& iso_path);

}  // namespace grelm::test
