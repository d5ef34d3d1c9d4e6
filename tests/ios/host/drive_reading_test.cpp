// Reading a drive through its mount while readers interleave: the bytes are the disc's, the drive
// is asked for each block once, names are answered while a read is held in the drive, and a read
// of a file from a disc taken out never answers with the next disc's bytes, and the old disc's
// mount goes as the disc changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "facts/image_format.h"
#include "ios/drive_medium.h"
#include "ios/fuse_drive.h"
#include "ios/host_port.h"
#include "ios/supervisor.h"
#include "tests/ios/cdfs/xorriso_image.h"
#include "tests/platform/temp_folder.h"

namespace grelm::ios {
namespace {

using cdfs::testing::pattern;
using namespace std::chrono_literals;

constexpr std::size_t kSector = 2048;
constexpr std::size_t kReaders = 8;
// Not a whole number of blocks, so that most blocks hold the end of one file and the start of the
// next, and the kernel's requests start inside blocks.
constexpr std::size_t kFileBytes = 600 * 1024 + 3 * kSector + 100;
// Long enough for anything but a request that never comes back.
constexpr auto kPatience = 30s;

// A drive of the host answering from a disc image in memory, which counts how often each block
// was asked for and can hold reads of one block until told to let them go.
class StubDrive {
 public:
  explicit StubDrive(std::vector<std::uint8_t> image) : image_(std::move(image)) {
    // Whole blocks, so that the last block is read as the others are.
    image_.resize((image_.size() + image::kDataBlockSize - 1) / image::kDataBlockSize *
                  image::kDataBlockSize);
  }

  bool read(std::uint32_t first, std::uint32_t count, void* buffer) {
    {
      std::unique_lock lock(mutex_);
      for (std::uint32_t block = first / image::kSectorsPerBlock;
           block <= (first + count - 1) / image::kSectorsPerBlock; ++block) {
        ++requests_[block];
        if (held_block_ == block) {
          holding_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return !held_block_; });
        }
      }
    }
    // Some time in the driver, so that readers come to overlap there.
    std::this_thread::sleep_for(100us);
    const std::uint64_t begin = std::uint64_t{first} * kSector;
    const std::uint64_t bytes = std::uint64_t{count} * kSector;
    const std::lock_guard lock(mutex_);
    if (begin + bytes > image_.size()) return false;
    std::memcpy(buffer, image_.data() + begin, bytes);
    return true;
  }

  // The disc is changed for another, as the driver announces it.
  void change_disc(std::vector<std::uint8_t> image, Dcb& dcb) {
    const std::lock_guard drive(IoSupervisor::state_of(&dcb).lock);
    const std::lock_guard lock(mutex_);
    image_ = std::move(image);
    image_.resize((image_.size() + image::kDataBlockSize - 1) / image::kDataBlockSize *
                  image::kDataBlockSize);
    dcb.vrp->event_flags |= VRP_EVENT_MEDIA_CHANGED;
  }

  // The block in which `bytes` begin on the disc.
  std::uint32_t block_of(const std::vector<std::uint8_t>& bytes) {
    const std::lock_guard lock(mutex_);
    const auto at = std::search(image_.begin(), image_.end(), bytes.begin(), bytes.begin() + 64);
    return static_cast<std::uint32_t>((at - image_.begin()) / image::kDataBlockSize);
  }
  void hold(std::uint32_t block) {
    const std::lock_guard lock(mutex_);
    held_block_ = block;
  }
  bool wait_until_holding() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [this] { return holding_; });
  }
  bool holding() {
    const std::lock_guard lock(mutex_);
    return holding_ && held_block_;
  }
  void let_go() {
    const std::lock_guard lock(mutex_);
    held_block_.reset();
    changed_.notify_all();
  }

  std::map<std::uint32_t, unsigned> requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> image_;
  std::map<std::uint32_t, unsigned> requests_;
  std::optional<std::uint32_t> held_block_;
  bool holding_ = false;
};

StubDrive* g_stub = nullptr;

void stub_request(Iop* iop) {
  serve_host_drive_request(iop, [](std::uint32_t first, std::uint32_t count, void* buffer) {
    return g_stub->read(first, count, buffer);
  });
}

std::string file_name(std::size_t k) { return "file" + std::to_string(k) + ".bin"; }

std::vector<std::uint8_t> file_bytes(std::size_t k) {
  return pattern(kFileBytes, static_cast<std::uint32_t>(1000 + k));
}

// A disc of kReaders files mastered by xorriso.
std::vector<std::uint8_t> disc_image(const std::filesystem::path& work, std::uint32_t seed) {
  const std::filesystem::path folder = work / ("tree" + std::to_string(seed));
  std::filesystem::create_directories(folder);
  for (std::size_t k = 0; k < kReaders; ++k) {
    cdfs::testing::write_file(folder / file_name(k),
                              pattern(kFileBytes, static_cast<std::uint32_t>(seed + k)));
  }
  return cdfs::testing::master_image(folder, "-R -J",
                                     work / ("disc" + std::to_string(seed) + ".iso"));
}

// Reads a whole file in pieces of `piece` bytes with pread, as a program reading it would.
std::vector<std::uint8_t> read_whole(const std::filesystem::path& path, std::size_t piece) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<std::uint8_t> bytes;
  if (fd < 0) return bytes;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  ::close(fd);
  return bytes;
}

class DriveReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> disc = disc_image(work_.path(), 1000);
    disc_bytes_ = disc.size();
    stub_ = std::make_unique<StubDrive>(std::move(disc));
    g_stub = stub_.get();
    Dcb description{};
    description.device_type = DCB_TYPE_CDROM;
    description.block_size = kSector;
    dcb_ = supervisor_.add_host_drive(description, stub_request, 'S');
    medium_ = std::make_unique<DriveMedium>(supervisor_, dcb_, nullptr);
    mount_ = std::make_unique<FuseDrive>(*medium_, work_.path() / "S");
    std::string error;
    ASSERT_TRUE(mount_->start(error)) << error;
  }
  void TearDown() override {
    stub_->let_go();
    mount_.reset();
    medium_.reset();
    g_stub = nullptr;
  }
  std::filesystem::path path_of(std::size_t k) const {
    return mount_->mount_point() / file_name(k);
  }

  platform::testing::TempFolder work_;
  std::size_t disc_bytes_ = 0;  // of the image xorriso made
  std::unique_ptr<StubDrive> stub_;
  IoSupervisor supervisor_{[] { return '\0'; }};
  Dcb* dcb_ = nullptr;
  std::unique_ptr<DriveMedium> medium_;
  std::unique_ptr<FuseDrive> mount_;
};

// df shows a disc as large as the image it was made from, full: nothing is ever written to it.
TEST_F(DriveReadingTest, TheMountIsAsLargeAsItsDiscWithNothingFree) {
  struct statvfs st {};
  ASSERT_EQ(::statvfs(mount_->mount_point().c_str(), &st), 0) << std::strerror(errno);
  EXPECT_EQ(std::uint64_t{st.f_blocks} * st.f_frsize, disc_bytes_);
  EXPECT_EQ(st.f_bfree, 0u);
  EXPECT_EQ(st.f_bavail, 0u);
  EXPECT_EQ(st.f_namemax, 255u);
}

TEST_F(DriveReadingTest, EightInterleavedReadersGetTheirBytesAndEachBlockIsAskedForOnce) {
  std::vector<std::vector<std::uint8_t>> read(kReaders);
  std::vector<std::thread> readers;
  std::atomic<std::size_t> ready = 0;
  for (std::size_t k = 0; k < kReaders; ++k) {
    readers.emplace_back([&, k] {
      ++ready;
      while (ready < kReaders) std::this_thread::yield();
      // Pieces of different sizes, so that the readers' requests fall differently on blocks.
      read[k] = read_whole(path_of(k), 4096 * (k + 1) + 512 * k);
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (std::size_t k = 0; k < kReaders; ++k) {
    EXPECT_TRUE(read[k] == file_bytes(k)) << file_name(k) << " differs from what was mastered";
  }
  const auto requests = stub_->requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& [block, count] : requests) {
    EXPECT_EQ(count, 1u) << "block " << block << " was asked of the drive " << count << " times";
  }
}

TEST_F(DriveReadingTest, NamesAreAnsweredWhileAReadIsHeldInTheDrive) {
  // The root is listed first, as a shell would have.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(mount_->mount_point()),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(kReaders));
  stub_->hold(stub_->block_of(file_bytes(0)));
  std::vector<std::uint8_t> read;
  std::thread reader([&] { read = read_whole(path_of(0), 128 * 1024); });
  ASSERT_TRUE(stub_->wait_until_holding());

  // A name not looked up before, its attributes, and the root listed again.
  std::promise<void> answered;
  struct stat looked_up {};
  int lookup_result = -1;
  std::ptrdiff_t relisted = 0;
  std::thread names([&] {
    lookup_result = ::stat(path_of(5).c_str(), &looked_up);
    relisted = std::distance(std::filesystem::directory_iterator(mount_->mount_point()),
                             std::filesystem::directory_iterator());
    answered.set_value();
  });
  const bool in_time = answered.get_future().wait_for(kPatience) == std::future_status::ready;
  const bool still_held = stub_->holding();
  stub_->let_go();
  names.join();
  reader.join();
  EXPECT_TRUE(in_time) << "the names waited for the read held in the drive";
  EXPECT_TRUE(still_held);
  EXPECT_EQ(lookup_result, 0);
  EXPECT_EQ(looked_up.st_size, static_cast<off_t>(kFileBytes));
  EXPECT_EQ(relisted, static_cast<std::ptrdiff_t>(kReaders));
  EXPECT_TRUE(read == file_bytes(0));
}

TEST_F(DriveReadingTest, AFileOfADiscTakenOutReadsNothingOfTheNextDisc) {
  const int fd = ::open(path_of(0).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> piece(4096);
  ASSERT_EQ(::pread(fd, piece.data(), piece.size(), 0), static_cast<ssize_t>(piece.size()));
  stub_->change_disc(disc_image(work_.path(), 2000), *dcb_);
  // Past what the kernel may have read ahead, so that the read reaches the drive.
  const off_t far = static_cast<off_t>(kFileBytes - piece.size());
  const ssize_t n = ::pread(fd, piece.data(), piece.size(), far);
  const int error = errno;
  ::close(fd);
  EXPECT_EQ(n, -1) << "a file of the disc taken out was read";
  EXPECT_EQ(error, ESTALE);

  // The next disc's file of the same name, looked up afresh as after the host's note.
  std::string reason;
  ASSERT_TRUE(mount_->medium_changed(reason)) << reason;
  const std::vector<std::uint8_t> next = read_whole(path_of(0), 64 * 1024);
  EXPECT_TRUE(next == pattern(kFileBytes, 2000)) << "the next disc's file differs";
}

// The host's note of an eject or insert: what the drive kept of the old disc (its blocks and
// names) goes then, not at the drive's next use, which may never come.
TEST_F(DriveReadingTest, TheOldDiscsMountGoesWhenTheDiscChanges) {
  ASSERT_TRUE(read_whole(path_of(0), 64 * 1024) == file_bytes(0));
  const std::weak_ptr<const DriveMedium::Mounted> old = medium_->current();
  ASSERT_FALSE(old.expired());
  stub_->change_disc(disc_image(work_.path(), 2000), *dcb_);
  std::string reason;
  ASSERT_TRUE(mount_->medium_changed(reason)) << reason;
  EXPECT_TRUE(old.expired()) << "the drive still keeps the mount of the disc taken out";
}

}  // namespace
}  // namespace grelm::ios
