// Writes ISO 9660 images that are hard on a reader's time and memory:
//   make_hostile_iso wide COUNT OUT.iso   one folder "WIDE" of COUNT empty files
//   make_hostile_iso overlapping OUT.iso  eight 16 MiB folders over the same 17 MB of records,
//                                          each starting one sector after the other
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ios/cdfs/directory_record.h"
#include "tests/ios/cdfs/image_builder.h"

namespace {

using namespace grelm::cdfs::testing;

constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kRoot = 18;
constexpr std::uint32_t kFolders = 20;  // where the folders' records begin

bool write(const Bytes& image, const char* path) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

// A name of `width` letters for `n`, different for every n below 26^width.
std::string name_of(std::uint64_t n, int width) {
  std::string name(static_cast<std::size_t>(width), 'A');
  for (int i = width - 1; i >= 0; --i, n /= 26) name[static_cast<std::size_t>(i)] += n % 26;
  return name;
}

// Records of files named one after another, as many as fill `sectors` sectors.
std::vector<Record> files_filling(std::uint32_t sectors, int width) {
  const std::size_t per_sector =
      kSector / (grelm::cdfs::kRecordHeaderSize + width + (width + 1) % 2);
  std::vector<Record> records;
  for (std::uint64_t n = 0; n < std::uint64_t{sectors} * per_sector; ++n) {
    records.push_back(file_record(name_of(n, width), 0, 0));
  }
  return records;
}

int wide(std::uint64_t count, const char* path) {
  std::vector<Record> files = {self_record(kFolders, 0), parent_record(kRoot, kSector)};
  for (std::uint64_t n = 0; n < count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "F%07llu.;1", static_cast<unsigned long long>(n));
    files.push_back(file_record(name, 0, 0));
  }
  const std::uint32_t sectors = static_cast<std::uint32_t>(count / (kSector / 44) + 2);
  files[0] = self_record(kFolders, sectors * kSector);
  ImageBuilder image(kFolders + sectors + 1);
  image.descriptors(kRoot, kSector);
  image.directory(kRoot, {self_record(kRoot, kSector), parent_record(kRoot, kSector),
                          directory_record("WIDE", kFolders, sectors * kSector)});
  image.directory(kFolders, files);
  return write(image.image(), path) ? 0 : 1;
}

int overlapping(const char* path) {
  constexpr std::uint32_t kCount = 8;
  constexpr std::uint32_t kLength = 16 << 20;
  const std::uint32_t sectors = kLength / kSector + kCount;
  ImageBuilder image(kFolders + sectors + 1);
  image.descriptors(kRoot, kSector);
  std::vector<Record> root = {self_record(kRoot, kSector), parent_record(kRoot, kSector)};
  for (std::uint32_t i = 0; i < kCount; ++i) {
    root.push_back(directory_record("D" + std::to_string(i), kFolders + i, kLength));
  }
  image.directory(kRoot, root);
  image.directory(kFolders, files_filling(sectors, 5));
  return write(image.image(), path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "wide") == 0) {
    return wide(std::strtoull(argv[2], nullptr, 10), argv[3]);
  }
  if (argc == 3 && std::strcmp(argv[1], "overlapping") == 0) return overlapping(argv[2]);
  std::fprintf(stderr, "usage: make_hostile_iso wide COUNT OUT.iso | overlapping OUT.iso\n");
  return 2;
}
