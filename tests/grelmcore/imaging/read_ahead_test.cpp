// Reading file data ahead of the writes: any number of reader threads gives the calls and bytes
// of reading on the caller's thread, through a stop, a file that ends early and one that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grelmcore/imaging/isobuilder/build_iso.h"
#include "grelmcore/imaging/isobuilder/folder_scan.h"
#include "iso_test_support.h"
#include "tests/grelmcore/writer_runs.h"

namespace grelm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kBuildTime = 1'000'000'000;
constexpr std::size_t kBigSize = 3 * 262'144 + 40'000;  // past several chunks of reading
constexpr unsigned kReaderCounts[] = {1, 3};

// Files before, at and after the chunk and piece sizes, empty ones and many small ones; the
// names put "aa first" first and "zz later" last.
void make_source(const std::string& source) {
  make_folder(source + "/deep");
  make_file(source + "/aa first", 70'000, 1);
  make_file(source + "/big", kBigSize, 2);
  make_file(source + "/exact", 262'144, 3);
  make_file(source + "/piece", 32'768, 4);
  make_file(source + "/empty", 0);
  for (std::uint32_t k = 0; k < 40; ++k) {
    make_file(source + "/deep/small " + std::to_string(k), 1 + 997 * k % 5000, 10 + k);
  }
  make_file(source + "/zz later", 90'000, 5);
}

// A change on disk between scan and write, and how to undo it.
struct Change {
  std::function<void()> make = [] {};
  std::function<void()> undo = [] {};
};

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { make_source(source); }

  // The streams of builds reading on the caller's thread, then with each of kReaderCounts
  // reader threads, whose write functions answer false at call `stop_at` (from 1; 0 never). All
  // are scanned first within one second of the clock, so that they see the same dates; each
  // then writes after `change`.
  std::vector<IsoStream> streams(std::size_t stop_at = 0, const Change& change = {}) {
    std::vector<std::unique_ptr<iso::IsoTree>> trees;
    for (std::time_t before = 0; trees.empty() || std::time(nullptr) != before;) {
      trees.clear();
      before = std::time(nullptr);
      iso::IsoTree first_look(kBuildTime);  // listing a folder the first time may date its access
      EXPECT_TRUE(iso::scan_source(first_look, source));
      for (const unsigned readers : {0u, kReaderCounts[0], kReaderCounts[1]}) {
        iso::BuildOptions options;
        options.file_readers = readers;
        trees.push_back(std::make_unique<iso::IsoTree>(kBuildTime, options));
        EXPECT_TRUE(iso::scan_source(*trees.back(), source));
      }
    }
    std::vector<IsoStream> built;
    for (const auto& tree : trees) {
      change.make();
      IsoStream& s = built.emplace_back();
      s.built = iso::write_iso(
          *tree, nullptr, [&](std::uint32_t total) { s.announced_sectors = total; },
          [&](const std::uint8_t* bytes, std::size_t length) {
            s.bytes.insert(s.bytes.end(), bytes, bytes + length);
            s.writes.push_back(length);
            return s.writes.size() != stop_at;
          },
          &s.reason);
      change.undo();
    }
    return built;
  }

  ScratchDir dir;
  std::string source = dir.file("src");
};

// The streams with reader threads against the first, read on the caller's thread.
void expect_same_streams(const std::vector<IsoStream>& streams, const std::string& what) {
  const IsoStream& here = streams[0];
  for (std::size_t k = 1; k < streams.size(); ++k) {
    const std::string readers = what + std::to_string(kReaderCounts[k - 1]) + " readers";
    EXPECT_EQ(streams[k].built, here.built) << readers;
    EXPECT_EQ(streams[k].reason, here.reason) << readers;
    EXPECT_EQ(streams[k].writes, here.writes) << readers;
    EXPECT_EQ(first_difference(here.bytes, streams[k].bytes), "") << readers;
  }
}

TEST_F(ReadAheadTest, ReadersGiveTheCallsAndBytesOfReadingOnTheCallersThread) {
  const std::vector<IsoStream> built = streams();
  const IsoStream& here = built[0];
  ASSERT_TRUE(here.built) << here.reason;
  ASSERT_EQ(here.bytes.size(), std::size_t{here.announced_sectors} * kIsoSector);
  const DirRecord big = find_record(here.bytes, root_record(here.bytes, 16), "big.;1");
  const Bytes expected = random_bytes(kBigSize, 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sector_at(here.bytes, big.extent)));
  expect_same_streams(built, "");
}

TEST_F(ReadAheadTest, AStopAtAnyCallEndsTheBuildThereWithTheSameBytes) {
  const IsoStream whole = streams()[0];
  ASSERT_TRUE(whole.built) << whole.reason;
  const auto first_data = static_cast<std::size_t>(
      std::find(whole.writes.begin(), whole.writes.end(), 32'768) - whole.writes.begin() + 1);
  for (const std::size_t stop_at :
       {first_data, first_data + 5, whole.writes.size() / 2, whole.writes.size() - 1}) {
    const std::vector<IsoStream> built = streams(stop_at);
    EXPECT_FALSE(built[0].built);
    EXPECT_EQ(built[0].writes.size(), stop_at);
    expect_same_streams(built, "stop at " + std::to_string(stop_at) + ", ");
  }
}

// The file that ends early is reported, not the later one that is gone, which a reader thread
// may have opened first; the whole pieces before the end are sent as before.
TEST_F(ReadAheadTest, AFileThatEndsMidwayFailsTheBuildAfterItsWholePieces) {
  const Change change{[&] {
                        fs::resize_file(source + "/big", 300'000);
                        fs::remove(source + "/zz later");
                      },
                      [&] { make_source(source); }};
  const std::vector<IsoStream> built = streams(0, change);
  const IsoStream& here = built[0];
  EXPECT_FALSE(here.built);
  EXPECT_EQ(here.reason, source + "/big ended after 300000 of its " + std::to_string(kBigSize) +
                             " bytes while the image was made");
  // 300,000 bytes hold 9 whole pieces of 32,768; the last one sent is the ninth.
  const Bytes big = random_bytes(kBigSize, 2);
  ASSERT_GE(here.bytes.size(), 32'768u);
  EXPECT_TRUE(
      std::equal(big.begin() + 8 * 32'768, big.begin() + 9 * 32'768, here.bytes.end() - 32'768));
  expect_same_streams(built, "");
}

TEST_F(ReadAheadTest, AFileGoneBeforeItsTurnFailsTheBuildNamingIt) {
  const Change change{[&] { fs::remove(source + "/zz later"); }, [&] { make_source(source); }};
  const std::vector<IsoStream> built = streams(0, change);
  EXPECT_FALSE(built[0].built);
  EXPECT_EQ(built[0].reason, "cannot open " + source + "/zz later: No such file or directory");
  expect_same_streams(built, "");
}

}  // namespace
}  // namespace grelm::test
