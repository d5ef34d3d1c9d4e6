// Folder image test helpers.
#include "iso_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "facts/byte_order.h"
#include "facts/image_format.h"
#include "grelmcore/image/block_reader.h"
#include "grelmcore/imaging/isobuilder/build_iso.h"

extern char** environ;

namespace grelm::test {

void make_folder(const std::string& path) { std::filesystem::create_directories(path); }

void make_file(const std::string& path, std::size_t size, std::uint32_t seed) {
  write_file(path, random_bytes(size, seed));
}

IsoStream build_stream(const std::string& source, const char* volume_id) {
  IsoStream stream;
  stream.built = iso::build_iso(
      source.c_str(), volume_id, [&](std::uint32_t total) { stream.announced_sectors = total; },
      [&](const std::uint8_t* bytes, std::size_t length) {
        stream.bytes.insert(stream.bytes.end(), bytes, bytes + length);
        stream.writes.push_back(length);
        return true;
      },
      &stream.reason);
  return stream;
}

Bytes iso_of_image(const std::string& image_path) {
  image::BlockReader reader;
  if (!reader.open(image_path.c_str())) throw std::runtime_error("cannot open " + image_path);
  Bytes iso;
  for (std::uint32_t block = 0; reader.index_entry(block) != 0; ++block) {
    const auto bytes = reader.load(block, image::kDataBlockSize);
    if (!bytes) throw std::runtime_error("unreadable block in " + image_path);
    iso.insert(iso.end(), bytes->begin(), bytes->end());
  }
  return iso;
}

const std::uint8_t* sector_at(const Bytes& iso, std::uint32_t sector) {
  if ((std::size_t{sector} + 1) * kIsoSector > iso.size()) {
    throw std::out_of_range("sector " + std::to_string(sector) + " lies past the stream");
  }
  return iso.data() + std::size_t{sector} * kIsoSector;
}

namespace {

DirRecord parse_record(const Bytes& iso, std::size_t at) {
  DirRecord r;
  r.offset = at;
  r.length = iso[at];
  r.extent = load_le32(&iso[at + 2]);
  EXPECT_EQ(load_be32(&iso[at + 6]), r.extent) << "both-endian extent at " << at;
  r.data_length = load_le32(&iso[at + 10]);
  EXPECT_EQ(load_be32(&iso[at + 14]), r.data_length) << "both-endian length at " << at;
  r.flags = iso[at + 25];
  const std::uint8_t n = iso[at + 32];
  r.identifier.assign(iso.begin() + static_cast<std::ptrdiff_t>(at + 33),
                      iso.begin() + static_cast<std::ptrdiff_t>(at + 33 + n));
  const std::size_t use = at + 33 + n + (n % 2 == 0 ? 1 : 0);
  r.system_use.assign(iso.begin() + static_cast<std::ptrdiff_t>(use),
                      iso.begin() + static_cast<std::ptrdiff_t>(at + r.length));
  return r;
}

}  // namespace

std::vector<DirRecord> records_of_directory(const Bytes& iso, std::uint32_t extent,
                                            std::uint32_t data_length) {
  std::vector<DirRecord> records;
  const std::size_t start = std::size_t{extent} * kIsoSector;
  for (std::size_t at = start; at < start + data_length;) {
    if (iso.at(at) == 0) {
      at = (at / kIsoSector + 1) * kIsoSector;
      continue;
    }
    records.push_back(parse_record(iso, at));
    at += iso[at];
  }
  return records;
}

DirRecord root_record(const Bytes& iso, std::uint32_t descriptor_sector) {
  return parse_record(iso, std::size_t{descriptor_sector} * kIsoSector + 156);
}

DirRecord find_record(const Bytes& iso, const DirRecord& directory, const std::string& identifier) {
  for (const DirRecord& r : records_of_directory(iso, directory.extent, directory.data_length)) {
    if (r.identifier == identifier) return r;
  }
  ADD_FAILURE() << "no record " << identifier << " in the directory at " << directory.extent;
  return {};
}

Bytes susp_entry(const Bytes& system_use, const char* signature) {
  for (std::size_t at = 0; at + 4 <= system_use.size() && system_use[at + 2] >= 4;
       at += system_use[at + 2]) {
    if (system_use[at] == signature[0] && system_use[at + 1] == signature[1]) {
      return Bytes(system_use.begin() + static_cast<std::ptrdiff_t>(at),
                   system_use.begin() + static_cast<std::ptrdiff_t>(at + system_use[at + 2]));
    }
  }
  return {};
}

Program run_program(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  Program result;
  if (spawned != 0) {
    close(pipe_ends[0]);
    throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(spawned));
  }
  char buffer[65536];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof(buffer))) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool peers_installed() {
  const std::pair<const char*, const char*> peers[] = {
      {"isoinfo", "genisoimage"}, {"xorriso", "xorriso"}, {"bsdtar", "libarchive-tools"}};
  std::string missing;
  for (const auto& [program, package] : peers) {
    bool found = false;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin";
    for (std::size_t at = 0; !found && at <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      found = access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0;
      at = end + 1;
    }
    if (!found) missing += std::string(" ") + program + " (package " + package + ")";
  }
  if (!missing.empty()) ADD_FAILURE() << "peer readers missing:" << missing;
  return missing.empty();
}

}  // namespace grelm::test
