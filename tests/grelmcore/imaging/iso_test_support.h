// Helpers for folder image tests: source trees on disk, the ISO stream a build gives, a small
// reader of its directory records, and peer programs run as black boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../test_image_files.h"

namespace grelm::test {

inline constexpr std::size_t kIsoSector = 2048;

void make_folder(const std::string& path);
void make_file(const std::string& path, std::size_t size, std::uint32_t seed = 1);

// The stream of one build and the lengths of the write calls that carried it.
struct IsoStream {
  bool built = false;
  std::uint32_t announced_sectors = 0;
  Bytes bytes;
  std::vector<std::size_t> writes;
  std::string reason;
};
IsoStream build_stream(const std::string& source, const char* volume_id = nullptr);

// The file system an image file holds: its blocks in index order.
Bytes iso_of_image(const std::string& image_path);

const std::uint8_t* sector_at(const Bytes& iso, std::uint32_t sector);

// One directory record as it stands in the stream.
struct DirRecord {
  std::uint8_t length = 0;
  std::uint32_t extent = 0;
  std::uint32_t data_length = 0;
  std::uint8_t flags = 0;
  std::string identifier;
  std::size_t offset = 0;  // in the stream
  Bytes system_use;        // the bytes after the identifier and its pad byte
};
std::vector<DirRecord> records_of_directory(const Bytes& iso, std::uint32_t extent,
                                            std::uint32_t data_length);
// The root directory's extent and data length from the descriptor at `sector`.
DirRecord root_record(const Bytes& iso, std::uint32_t descriptor_sector);
// The record named `identifier` in a directory.
DirRecord find_record(const Bytes& iso, const DirRecord& directory, const std::string& identifier);
// The Rock Ridge entry with `signature` among the bytes, or empty.
Bytes susp_entry(const Bytes& system_use, const char* signature);

struct Program {
  int status = -1;
  std::string output;  // stdout and stderr
};
// Runs a program without a shell; throws when it cannot be started.
Program run_program(const std::vector<std::string>& argv);
// Fails the test with a clear message when one of the peer readers is not installed.
bool peers_installed();

}  // namespace grelm::test
