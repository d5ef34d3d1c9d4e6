// Readers of one drive of the port driver read at once, each its own file, while discs go in and
// out of that drive and of others: every whole read gives its reader the bytes of its own file on
// one disc, never another file's, nor a mix of the disc taken out and the disc put in; for images
// and for ISO files served in place alike.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../grelmcore/test_image_files.h"
#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/image_format.h"
#include "facts/registry_names.h"
#include "ios/control_devices.h"
#include "ios/drive_medium.h"
#include "ios/supervisor.h"
#include "platform/registry.h"
#include "tests/ios/cdfs/xorriso_image.h"

namespace grelm::ios {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kReaders = 8;
constexpr std::size_t kFileBytes = 300 * 1024 + 5 * 2048 + 77;
// Changes of the read drive's disc; between two, every reader reads the disc in whole.
constexpr int kChangesOfTheReadDrive = 4;
// Inserts and ejects on the other drives for each change of the read drive.
constexpr int kOtherChanges = 3;
// Long enough for anything but a reader that never gets its file.
constexpr auto kPatience = 120s;

// Bytes that differ from file to file and disc to disc, in runs that LZO compresses, so that the
// driver decodes the blocks it reads.
Bytes file_bytes(std::uint32_t disc, std::size_t k) {
  const Bytes seed =
      cdfs::testing::pattern(kFileBytes / 4 + 1, disc + static_cast<std::uint32_t>(k));
  Bytes bytes(kFileBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = seed[i / 4];
  return bytes;
}

std::string file_name(std::size_t k) { return "reader" + std::to_string(k) + ".bin"; }

// A disc of one file per reader, as an image the driver reads: xorriso's file system, each block
// compressed where that makes it smaller; or xorriso's ISO file itself, `in_place`.
std::string disc_image(const std::filesystem::path& work, std::uint32_t disc, bool in_place) {
  const std::filesystem::path folder = work / ("tree" + std::to_string(disc));
  std::filesystem::create_directories(folder);
  for (std::size_t k = 0; k < kReaders; ++k) {
    cdfs::testing::write_file(folder / file_name(k), file_bytes(disc, k));
  }
  const Bytes iso =
      cdfs::testing::master_image(folder, "-R -J", work / ("disc" + std::to_string(disc) + ".iso"));
  if (in_place) return (work / ("disc" + std::to_string(disc) + ".iso")).string();
  test::HandImage hand{image::ImageHeader{}};
  for (std::size_t at = 0, block = 0; at < iso.size(); at += image::kDataBlockSize, ++block) {
    const Bytes raw(iso.begin() + static_cast<std::ptrdiff_t>(at),
                    iso.begin() + static_cast<std::ptrdiff_t>(
                                      std::min(iso.size(), at + image::kDataBlockSize)));
    const Bytes packed = test::lzo_compressed(raw);
    const auto number = static_cast<std::uint32_t>(block);
    if (packed.size() < raw.size()) {
      hand.add_record(number, static_cast<std::uint32_t>(packed.size()), packed);
    } else {
      hand.add_record(number, image::kRawBlockMark, raw);
    }
  }
  const std::string path = (work / ("disc" + std::to_string(disc) + ".gmd")).string();
  hand.save(path);
  return path;
}

// The file as the mount `view` shows it, read in pieces of `piece` bytes; nothing when the
// drive is empty or a read fails (the disc changed).
std::optional<Bytes> read_whole(const DriveMedium::Mounted& view, const std::string& name,
                                std::size_t piece) {
  if (view.volume == nullptr) return std::nullopt;
  cdfs::Attributes attributes;
  if (view.volume->lookup(cdfs::kRootNode, name, attributes) != cdfs::Status::kOk) {
    return std::nullopt;
  }
  Bytes bytes(attributes.size);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t wanted = std::min(piece, bytes.size() - at);
    std::size_t done = 0;
    if (view.volume->read(attributes.id, at, {bytes.data() + at, wanted}, done) !=
            cdfs::Status::kOk ||
        done == 0) {
      return std::nullopt;
    }
    at += done;
  }
  return bytes;
}

// The driver booted with drives E, F and G, the host's control device in front of it, and E's
// medium as the host shows it.
// The parameter: whether the discs are ISO files served in place rather than images.
class ParallelReadingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("GRELM_SYSROOT", dir_.file("root").c_str(), 1);
    auto key =
        platform::RegistryKey::create(platform::Hive::LocalMachine, platform::kDriverSettingsKey);
    ASSERT_TRUE(key && key->set_dword(platform::kDrivesWantedValue, 3));
    supervisor_ = std::make_unique<IoSupervisor>([this] { return next_letter_++; });
    std::string error;
    ASSERT_TRUE(supervisor_->load_driver(GRELM98_MODULE, error)) << error;
    control_ = std::make_unique<ControlDevices>(*supervisor_, supervisor_->drivers().front(),
                                                [this](char letter) {
                                                  if (letter == 'E') medium_->note_change();
                                                });
    medium_ = std::make_unique<DriveMedium>(*supervisor_, supervisor_->dcb_of_letter('E'),
                                            control_.get());
  }
  void TearDown() override {
    medium_.reset();
    control_.reset();
    supervisor_.reset();
    unsetenv("GRELM_SYSROOT");
  }

  void insert(char letter, const std::string& image) {
    const std::optional<std::string> refused = control_->insert_image(letter, image);
    EXPECT_FALSE(refused) << letter << ": " << refused.value_or("");
  }
  void eject(char letter) {
    std::array<std::uint8_t, drives::kLetterBufferSize> input{};
    store_le32(input.data(), static_cast<std::uint8_t>(letter));
    EXPECT_EQ(control_->grelm98_request(drives::kRequestEject, input, {}).result,
              drives::kAnswerDone)
        << letter;
  }

  test::ScratchDir dir_;
  char next_letter_ = 'E';
  std::unique_ptr<IoSupervisor> supervisor_;
  std::unique_ptr<ControlDevices> control_;
  std::unique_ptr<DriveMedium> medium_;
};

TEST_P(ParallelReadingTest, EachReaderGetsItsOwnFileWhileDiscsGoInAndOut) {
  const std::filesystem::path work = dir_.file("work");
  constexpr std::array<std::uint32_t, 2> kDiscs = {1000, 2000};
  const bool in_place = GetParam();
  const std::array<std::string, 2> images = {disc_image(work, kDiscs[0], in_place),
                                             disc_image(work, kDiscs[1], in_place)};
  const std::string other = disc_image(work, 3000, in_place);
  insert('E', images[0]);

  // Per reader: whole reads of each disc's file, whole reads that were neither, and reads cut
  // short by a change of disc.
  struct Tally {
    std::array<int, 2> of_disc{};
    int wrong = 0;
    int cut_short = 0;
  };
  std::array<Tally, kReaders> tallies{};
  // The disc each reader last read whole, by its place in kDiscs.
  std::array<std::atomic<int>, kReaders> last_read{};
  for (auto& disc : last_read) disc = -1;
  std::atomic<bool> done = false;
  std::vector<std::thread> readers;
  for (std::size_t k = 0; k < kReaders; ++k) {
    readers.emplace_back([&, k] {
      const std::array<Bytes, 2> expected = {file_bytes(kDiscs[0], k), file_bytes(kDiscs[1], k)};
      // Pieces of different sizes, so that the readers' reads fall differently on blocks.
      const std::size_t piece = 64 * 1024 + 4096 * k + 512;
      while (!done) {
        const std::optional<Bytes> bytes = read_whole(*medium_->current(), file_name(k), piece);
        if (!bytes) {
          ++tallies[k].cut_short;
          std::this_thread::sleep_for(1ms);  // the drive may be empty for a moment
          continue;
        }
        const auto disc = std::find(expected.begin(), expected.end(), *bytes) - expected.begin();
        if (disc == 2) {
          ++tallies[k].wrong;
          continue;
        }
        ++tallies[k].of_disc[static_cast<std::size_t>(disc)];
        last_read[k] = static_cast<int>(disc);
      }
    });
  }

  // Discs go in and out of F and G throughout; E has its disc taken out and the other put in,
  // after which every reader reads the new one in whole before the next change.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  bool in_time = true;
  for (int change = 1; change <= kChangesOfTheReadDrive && in_time; ++change) {
    const int disc = change % 2;
    for (int round = 0; round < kOtherChanges; ++round) {
      insert('F', other);
      eject('G');
      insert('G', other);
      eject('F');
    }
    eject('E');
    insert('E', images[static_cast<std::size_t>(disc)]);
    const auto all_read = [&] {
      return std::all_of(last_read.begin(), last_read.end(),
                         [disc](const std::atomic<int>& read) { return read == disc; });
    };
    while (!all_read() && (in_time = std::chrono::steady_clock::now() < deadline)) {
      insert('F', other);
      eject('F');
      std::this_thread::sleep_for(1ms);
    }
  }
  done = true;
  for (std::thread& reader : readers) reader.join();

  EXPECT_TRUE(in_time) << "the readers did not all read each disc in time";
  for (std::size_t k = 0; k < kReaders; ++k) {
    EXPECT_EQ(tallies[k].wrong, 0) << file_name(k) << " was read with bytes of neither disc";
    EXPECT_GT(tallies[k].of_disc[0], 0) << file_name(k) << " of the first disc was never read";
    EXPECT_GT(tallies[k].of_disc[1], 0) << file_name(k) << " of the second disc was never read";
  }
}

INSTANTIATE_TEST_SUITE_P(ImagesAndIsoFiles, ParallelReadingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("IsoInPlace") : std::string("Image");
                         });

}  // namespace
}  // namespace grelm::ios
