// Reads of a disc's sectors over its pieces: a file's sectors at their offsets, silence as zero
// bytes, the user data of raw sectors, and refusals outside a track or across two.
#include "facts/disc/disc_reader.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "facts/read_fully.h"

namespace grelm::disc {
namespace {

// A file in memory whose byte k is (k / 7) modulo 251, so that every sector differs.
UniqueFd pattern_file(std::size_t size) {
  UniqueFd fd(::memfd_create("disc", MFD_CLOEXEC));
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k / 7 % 251);
  EXPECT_TRUE(write_fully(fd.get(), bytes));
  return fd;
}

std::uint8_t pattern_at(std::uint64_t offset) {
  return static_cast<std::uint8_t>(offset / 7 % 251);
}

// Track 1: 3 raw data sectors from byte 100 of the file. Track 2: 2 audio frames of silence
// (its pregap), then 4 frames from the file's byte 100 + 3 * 2352.
DiscReader two_tracks() {
  Disc disc;
  disc.files.push_back({"f", 0, 0});
  Track data;
  data.number = 1;
  data.mode = TrackMode::Mode1Raw;
  data.length = 3;
  data.pieces = {{3, 0, 100}};
  Track audio;
  audio.number = 2;
  audio.mode = TrackMode::Audio;
  audio.pregap = 2;
  audio.start = 5;
  audio.length = 4;
  audio.pieces = {{2, Piece::kSilence, 0}, {4, 0, 100 + 3 * 2352}};
  disc.sessions.push_back({{data, audio}});
  EXPECT_EQ(fault_of(disc), std::nullopt);
  std::vector<UniqueFd> files;
  files.push_back(pattern_file(100 + 7 * 2352));
  return DiscReader(std::move(disc), std::move(files));
}

TEST(DiscReader, ReadsSilenceThenTheFilesFrames) {
  const DiscReader reader = two_tracks();
  std::vector<std::uint8_t> out(4 * 2352, 0xEE);
  ASSERT_TRUE(reader.read_sectors(4, 4, out));
  for (std::size_t k = 0; k < 2352; k += 101) EXPECT_EQ(out[k], 0) << k;
  for (std::size_t k = 2352; k < out.size(); k += 101) {
    EXPECT_EQ(out[k], pattern_at(100 + 3 * 2352 + k - 2352)) << k;
  }
}

TEST(DiscReader, GivesTheUserDataOfRawSectors) {
  const DiscReader reader = two_tracks();
  std::vector<std::uint8_t> user(2048);
  ASSERT_TRUE(reader.read_user_data(1, user));
  EXPECT_EQ(user[0], pattern_at(100 + 2352 + 16));
  EXPECT_EQ(user[2047], pattern_at(100 + 2352 + 16 + 2047));
  EXPECT_FALSE(reader.read_user_data(6, user));  // an audio frame has none
}

TEST(DiscReader, RefusesReadsOutsideOneTrack) {
  const DiscReader reader = two_tracks();
  std::vector<std::uint8_t> out(2 * 2352);
  EXPECT_FALSE(reader.read_sectors(2, 2, out));                         // across tracks 1 and 2
  EXPECT_FALSE(reader.read_sectors(9, 1, std::span(out).first(2352)));  // the lead-out
  EXPECT_FALSE(reader.read_sectors(0, 1, out));                         // the wrong size
}

TEST(DiscReader, NamesTheFileAndByteItCannotRead) {
  Disc disc;
  disc.files.push_back({"cut.bin", 0, 0});
  Track track;
  track.number = 1;
  track.mode = TrackMode::Audio;
  track.length = 3;
  track.pieces = {{3, 0, 0}};
  disc.sessions.push_back({{track}});
  std::vector<UniqueFd> files;
  files.push_back(pattern_file(2 * 2352 + 10));  // the third frame cut short
  const DiscReader reader(std::move(disc), std::move(files));
  EXPECT_EQ(reader.unreadable_cause(0, 2), "");
  EXPECT_EQ(reader.unreadable_cause(1, 2),
            "sectors 1 to 2: cut.bin: byte 4714 cannot be read: the file ends first");
  EXPECT_EQ(reader.unreadable_cause(2, 5), "sectors 2 to 6 do not lie in one track");
}

TEST(DiscModel, FaultsTellTheTrack) {
  Disc disc;
  Track first;
  first.number = 1;
  first.length = 10;
  first.pieces = {{10, Piece::kSilence, 0}};
  Track second = first;
  second.number = 3;
  second.start = 10;
  disc.sessions.push_back({{first, second}});
  EXPECT_EQ(fault_of(disc), "track 3 does not follow track 1");
  disc.sessions[0].tracks[1].number = 2;
  disc.sessions[0].tracks[1].start = 5;
  EXPECT_EQ(fault_of(disc), "track 2 begins before the track ahead of it ends");
  disc.sessions[0].tracks[1].start = 10;
  disc.sessions[0].tracks[1].pieces[0].sectors = 9;
  EXPECT_EQ(fault_of(disc), "track 2's pieces do not add up to its sectors");
}

}  // namespace
}  // namespace grelm::disc
