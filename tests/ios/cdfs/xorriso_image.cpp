// Writing test folders and mastering them with xorriso.
#include "tests/ios/cdfs/xorriso_image.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace grelm::cdfs::testing {

std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& byte : out) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void set_mtime(const std::filesystem::path& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

std::vector<std::uint8_t> master_image(const std::filesystem::path& folder,
                                       std::string_view options,
                                       const std::filesystem::path& image) {
  const std::string command = "xorriso -as mkisofs -input-charset utf-8 " + std::string(options) +
                              " -o '" + image.string() + "' '" + folder.string() + "' >'" +
                              image.string() + ".log' 2>&1";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("xorriso failed (is the xorriso package installed?): " + command);
  }
  return read_file(image);
}

}  // namespace grelm::cdfs::testing
