// The raw table of contents into its track list: what each track gets, the tables refused, and
// the list that ends before a track whose next descriptor starts before it.
#include "facts/raw_toc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "tests/platform/case_name.h"

namespace grelm::cd {
namespace {

using platform::testing::case_name;

constexpr std::uint8_t kAudio = 0x10;  // ADR 1, two-channel audio
constexpr std::uint8_t kData = 0x14;   // ADR 1, data track

// These three fields fill byte 1, byte 2 and bytes 4 to 7 of an eight-byte descriptor. raw_table
// leaves bytes 0 and 3 at zero.
struct Descriptor {
  std::uint8_t control;
  std::uint8_t number;
  std::uint32_t address;
};

// A READ TOC format 0 answer laid out by hand: header, then the descriptors as given, in a buffer
// of 804 bytes (a drive's full answer) unless `size` says otherwise.
std::vector<std::uint8_t> raw_table(std::uint8_t first, std::uint8_t last,
                                    const std::vector<Descriptor>& descriptors,
                                    std::size_t size = 804) {
  // Room for every descriptor comes first, even when size is smaller, so the writes below stay
  // inside the buffer. With three descriptors and a size of 20, 28 bytes are built and the last 8
  // are cut off at the end.
  std::vector<std::uint8_t> raw(std::max<std::size_t>(size, 4 + 8 * descriptors.size()));
  // The length field counts the bytes after itself: first, last and the descriptors, so 26 for
  // three of them. It is not lowered when size cuts the table, so a cut table still claims its
  // full length.
  store_be16(raw.data(), static_cast<std::uint16_t>(2 + 8 * descriptors.size()));
  raw[2] = first;
  raw[3] = last;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    std::uint8_t* d = raw.data() + 4 + 8 * i;
    d[1] = descriptors[i].control;
    d[2] = descriptors[i].number;
    store_be32(d + 4, descriptors[i].address);
  }
  // The buffer is never shorter than size here, so this only cuts or does nothing. Bytes after the
  // last descriptor stay zero, and a parser that goes on reads them as descriptors with address 0.
  raw.resize(size);
  return raw;
}

using Tracks = std::optional<std::vector<Track>>;

struct TocCase {
  std::string name;
  std::vector<std::uint8_t> raw;
  Tracks tracks;  // number, control, start, length; nothing for a refused table
};

// gtest prints a failing parameter through this overload, so a failure shows the row's name and
// not the bytes of its table.
void PrintTo(const TocCase& row, std::ostream* out) { *out << row.name; }

}  // namespace

// This overload stands outside the unnamed namespace because argument-dependent lookup, which
// gtest relies on, does not look into one through its enclosing namespace. The int conversions
// print the number and control as figures even if they are held in bytes.
void PrintTo(const Track& track, std::ostream* out) {
  *out << "track " << int{track.number} << " control " << int{track.control} << " from "
       << track.start << " for " << track.length;
}

namespace {

// Track t starts at (t - 1) * 1000, so track 99 starts at 98,000 and ends at the lead-out, 99,000.
// The 100 descriptors and the header take 4 + 8 * 100 = 804 bytes, exactly the default size of
// raw_table.
std::vector<Descriptor> ninety_nine_tracks() {
  std::vector<Descriptor> descriptors;
  for (std::uint8_t t = 1; t <= 99; ++t) descriptors.push_back({kAudio, t, (t - 1) * 1000u});
  descriptors.push_back({kAudio, 0xAA, 99'000});
  return descriptors;
}

// A track's length is the next descriptor's address less its own: 40,000 - 20,000 for track 2 of
// the first row. Where that would be negative, the list ends before the track, as with 20,000
// followed by 10,000. A missing lead-out reads as the zero padding, so a track at 500 is dropped
// the same way.
const TocCase kCases[] = {
    {"ThreeAudioTracks",
     raw_table(1, 3,
               {{kAudio, 1, 0}, {kAudio, 2, 20'000}, {kAudio, 3, 40'000}, {kAudio, 0xAA, 60'000}}),
     Tracks{{{1, kAudio, 0, 20'000}, {2, kAudio, 20'000, 20'000}, {3, kAudio, 40'000, 20'000}}}},
    {"DataThenAudioKeepTheirControl",
     raw_table(1, 2, {{kData, 1, 0}, {kAudio, 2, 30'000}, {kAudio, 0xAA, 45'000}}),
     Tracks{{{1, kData, 0, 30'000}, {2, kAudio, 30'000, 15'000}}}},
    {"NoTracks", raw_table(1, 0, {{kAudio, 0xAA, 0}}), Tracks{std::vector<Track>{}}},
    {"TwoTracksAtOneAddressGiveAnEmptyTrack",
     raw_table(1, 3, {{kAudio, 1, 0}, {kAudio, 2, 100}, {kAudio, 3, 100}, {kAudio, 0xAA, 200}}),
     Tracks{{{1, kAudio, 0, 100}, {2, kAudio, 100, 0}, {3, kAudio, 100, 100}}}},
    {"ATrackAfterItsNextEndsTheList",
     raw_table(1, 4,
               {{kAudio, 1, 0},
                {kAudio, 2, 20'000},
                {kAudio, 3, 10'000},
                {kAudio, 4, 30'000},
                {kAudio, 0xAA, 40'000}}),
     Tracks{{{1, kAudio, 0, 20'000}}}},
    {"ALeadOutBeforeTheLastTrackEndsTheList",
     raw_table(1, 2, {{kAudio, 1, 0}, {kAudio, 2, 500}, {kAudio, 0xAA, 300}}),
     Tracks{{{1, kAudio, 0, 500}}}},
    {"AMissingLeadOutLeavesNoTrack", raw_table(1, 1, {{kAudio, 1, 500}}),
     Tracks{std::vector<Track>{}}},
    // After the lead-out comes an empty descriptor, which starts before it.
    {"AFirstTrackAboveOneStopsAtTheLeadOut",
     raw_table(2, 3, {{kAudio, 2, 0}, {kAudio, 3, 1000}, {kAudio, 0xAA, 2000}}),
     Tracks{{{2, kAudio, 0, 1000}, {3, kAudio, 1000, 1000}}}},
    {"AHundredTracksAreRefused", raw_table(1, 100, ninety_nine_tracks()), std::nullopt},
    {"ShorterThanItsHeader", raw_table(1, 1, {}, 3), std::nullopt},
    {"TooShortForTheLeadOutOfItsTracks",
     raw_table(1, 2, {{kAudio, 1, 0}, {kAudio, 2, 100}, {kAudio, 0xAA, 200}}, 4 + 8 * 2),
     std::nullopt},
    {"JustLongEnoughForTheLeadOut",
     raw_table(1, 2, {{kAudio, 1, 0}, {kAudio, 2, 100}, {kAudio, 0xAA, 200}}, 4 + 8 * 3),
     Tracks{{{1, kAudio, 0, 100}, {2, kAudio, 100, 100}}}},
};

class RawTocTest : public ::testing::TestWithParam<TocCase> {};

TEST_P(RawTocTest, GivesItsTrackList) {
  // The optionals are compared whole, so a refused table (nullopt) and an accepted one without
  // tracks (an empty list) are different results.
  EXPECT_EQ(parse_raw_toc(GetParam().raw), GetParam().tracks);
}

INSTANTIATE_TEST_SUITE_P(Tables, RawTocTest, ::testing::ValuesIn(kCases), case_name<TocCase>);

TEST(RawToc, NinetyNineTracksFill) {
  const Tracks tracks = parse_raw_toc(raw_table(1, 99, ninety_nine_tracks()));
  ASSERT_TRUE(tracks);
  ASSERT_EQ(tracks->size(), 99u);
  EXPECT_EQ(tracks->back(), (Track{99, kAudio, 98'000, 1000}));
}

TEST(RawToc, AudioIsTheDataBitClear) {
  // The two control bytes differ only in bit 0x04: 0x10 has it clear and 0x14 has it set.
  EXPECT_TRUE((Track{1, kAudio, 0, 0}.audio()));
  EXPECT_FALSE((Track{1, kData, 0, 0}.audio()));
}

TEST(RawToc, TheLeadOutIsTheDescriptorAfterTheLastTrack) {
  const auto raw = raw_table(1, 2, {{kAudio, 1, 0}, {kAudio, 2, 100}, {kAudio, 0xAA, 250}});
  // With tracks 1 and 2 the lead-out is the third descriptor, at bytes 20 to 27. A table of 28
  // bytes is therefore just long enough, one of 20 ends right before it, and one of 3 does not
  // even hold the header.
  EXPECT_EQ(lead_out_of_raw(raw), 250u);
  EXPECT_EQ(lead_out_of_raw(std::span(raw).first(4 + 8 * 3)), 250u);
  EXPECT_EQ(lead_out_of_raw(std::span(raw).first(4 + 8 * 2)), std::nullopt);
  EXPECT_EQ(lead_out_of_raw(std::span(raw).first(3)), std::nullopt);
}

}  // namespace
}  // namespace grelm::cd
