// CHD images made by chdman createcd from CUE/BIN discs: every sector read through the disc
// model equals the BIN's, audio in the BIN's byte order, while two threads read at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "cdrom/disc_loader.h"
#include "facts/disc/chd/chd_image.h"
#include "tests/cdrom/disc_files.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

using testing::disc_byte;

// Makes `name`.chd of the tracks with chdman; its path.
std::filesystem::path write_chd(const std::filesystem::path& folder, const std::string& name,
                                const std::vector<testing::TrackSpec>& tracks) {
  const auto sheet = testing::write_disc(folder, name, tracks);
  const auto chd = folder / (name + ".chd");
  const std::string command =
      "chdman createcd -i '" + sheet.string() + "' -o '" + chd.string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return chd;
}

// How many of the disc's sectors differ from the BIN's, all read once from `first` on, `step`
// apart (a step the lead-out shares no factor with).
int differing_sectors(const disc::DiscReader& reader, std::uint32_t first, int step) {
  int differing = 0;
  const std::uint32_t lead_out = reader.disc().lead_out();
  for (std::uint32_t n = 0; n < lead_out; ++n) {
    const std::uint32_t lba = (first + n * static_cast<std::uint32_t>(step)) % lead_out;
    const disc::Track* track = reader.disc().track_at(lba);
    std::vector<std::uint8_t> sector(track->sector_size());
    if (!reader.read_sectors(lba, 1, sector)) {
      ++differing;
      continue;
    }
    for (std::size_t i = 0; i < sector.size(); ++i) {
      if (sector[i] != disc_byte(lba, i)) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

TEST(ChdDisc, TwoThreadsReadTheBinsSectorsOfEveryTrack) {
  testing::TempFolder temp;
  const auto chd =
      write_chd(temp.path(), "disc", {{"MODE1/2048", 40}, {"AUDIO", 37}, {"AUDIO", 21}});
  auto loaded = load_disc(chd);
  ASSERT_TRUE(std::holds_alternative<disc::DiscReader>(loaded)) << std::get<std::string>(loaded);
  const disc::DiscReader& reader = std::get<disc::DiscReader>(loaded);
  ASSERT_EQ(reader.disc().lead_out(), 98u);
  // One in order, one 9 sectors apart, a hunk (8 frames) on each time: each evicts the other's.
  int in_order = -1;
  int strided = -1;
  std::thread other([&] { in_order = differing_sectors(reader, 0, 1); });
  strided = differing_sectors(reader, 5, 9);
  other.join();
  EXPECT_EQ(in_order, 0);
  EXPECT_EQ(strided, 0);
}

// Reads of the file that, once armed, each wait (10 s at most) until a second one has begun.
class MeetingReads {
 public:
  explicit MeetingReads(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY)) {}
  ~MeetingReads() { close(fd_); }
  MeetingReads(const MeetingReads&) = delete;
  MeetingReads& operator=(const MeetingReads&) = delete;

  bool read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (armed_) {
      std::unique_lock lock(mutex_);
      ++begun_;
      changed_.notify_all();
      if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return begun_ >= 2; })) {
        ++lonely_;
      }
    }
    return pread(fd_, out.data(), out.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(out.size());
  }
  void arm() { armed_ = true; }
  int lonely() {
    const std::lock_guard lock(mutex_);
    return lonely_;
  }

 private:
  int fd_;
  bool armed_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  int begun_ = 0;
  int lonely_ = 0;  // reads that no other read joined
};

TEST(ChdDisc, ReadersOfDifferentHunksDecodeThemAtOnce) {
  testing::TempFolder temp;
  const auto chd =
      write_chd(temp.path(), "disc", {{"MODE1/2048", 40}, {"AUDIO", 37}, {"AUDIO", 21}});
  MeetingReads reads(chd);
  auto opened = disc::chd::chd_disc(chd.string(), std::filesystem::file_size(chd),
                                    [&reads](std::uint64_t offset, std::span<std::uint8_t> out) {
                                      return reads.read(offset, out);
                                    });
  ASSERT_TRUE(std::holds_alternative<disc::chd::ChdDisc>(opened)) << std::get<std::string>(opened);
  const disc::PieceFile& file = *std::get<disc::chd::ChdDisc>(opened).file;
  reads.arm();
  // Sectors 3 and 21: hunks 0 and 2 of 8 frames each, both read from the file while decoding.
  std::vector<std::uint8_t> first(2048);
  std::vector<std::uint8_t> second(2048);
  bool first_read = false;
  std::thread other([&] { first_read = file.read(3 * 2048, first, nullptr); });
  const bool second_read = file.read(21 * 2048, second, nullptr);
  other.join();
  EXPECT_EQ(reads.lonely(), 0);
  ASSERT_TRUE(first_read);
  ASSERT_TRUE(second_read);
  for (std::size_t i = 0; i < 2048; ++i) {
    ASSERT_EQ(first[i], disc_byte(3, i)) << i;
    ASSERT_EQ(second[i], disc_byte(21, i)) << i;
  }
}

}  // namespace
}  // namespace grelm::platform
