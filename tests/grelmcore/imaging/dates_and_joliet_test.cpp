// Local-time dates with their offset from Greenwich, and Joliet names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

#include "grelmcore/imaging/isobuilder/joliet_names.h"
#include "grelmcore/imaging/isobuilder/recording_date.h"

namespace grelm::iso {
namespace {

// Runs the test body in a fixed time zone (POSIX rules, so no zone files are needed).
class InTimeZone : public ::testing::Test {
 protected:
  // Changing the variable is not enough for every conversion function; tzset makes the C library
  // read the new zone now.
  void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back the zone the process started with, or removes the variable if there was none, so
  // that tests run later do not depend on this one.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Runs when the fixture is constructed, before the body can call use_zone. The value is copied
  // because a later setenv may invalidate the pointer from getenv.
  std::optional<std::string> saved_ =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

constexpr std::time_t kMidsummer1993 = 741469748;  // 1993-06-30 19:49:08 UTC
constexpr std::time_t kNewYear2024 = 1704065400;   // 2023-12-31 23:30:00 UTC

TEST_F(InTimeZone, RecordingDatesAreLocalWithTheirOffset) {
  // POSIX zones count hours west of Greenwich as positive, so "-2" is two hours east and "3:30"
  // below is west.
  use_zone("<+02>-2");
  // The year counts from 1900 and the last byte is the offset in quarters of an hour: 2 hours give
  // 8, and minus 3.5 hours give -14.
  EXPECT_EQ(recording_date(kMidsummer1993), (RecordingDate{93, 6, 30, 21, 49, 8, 8}));
  use_zone("<-0330>3:30");
  EXPECT_EQ(recording_date(kMidsummer1993),
            (RecordingDate{93, 6, 30, 16, 19, 8, static_cast<std::uint8_t>(-14)}));
}

// Local time and UTC fall in different years here, so a plain difference of their days of the year
// would be about minus 364. Counted as one day, 00:30 the next day minus 23:30 is 60 minutes, or 4
// quarters.
TEST_F(InTimeZone, TheTurnOfTheYearCountsAsOneDay) {
  use_zone("<+01>-1");
  EXPECT_EQ(recording_date(kNewYear2024), (RecordingDate{124, 1, 1, 0, 30, 0, 4}));
  const DescriptorDate date = descriptor_date(kNewYear2024);
  EXPECT_EQ(std::string(date.begin(), date.begin() + 16), "2024010100300000");
  EXPECT_EQ(date[16], 4);
  use_zone("<-01>1");
  // An hour later it is 00:30 UTC on 1 January, and the zone one hour west is still in the old
  // year; the same rule must hold in the other direction.
  EXPECT_EQ(recording_date(kNewYear2024 + 3600),
            (RecordingDate{123, 12, 31, 23, 30, 0, static_cast<std::uint8_t>(-4)}));
}

TEST_F(InTimeZone, DescriptorDatesAndTheCtimeText) {
  use_zone("<+02>-2");
  const DescriptorDate date = descriptor_date(kMidsummer1993);
  // Sixteen digits run from the year to hundredths of a second, which are zero here; the 17th byte
  // is the binary offset.
  EXPECT_EQ(std::string(date.begin(), date.begin() + 16), "1993063021490800");
  EXPECT_EQ(date[16], 8);
  const DescriptorDate unset = unset_descriptor_date();
  EXPECT_EQ(std::string(unset.begin(), unset.begin() + 16), "0000000000000000");
  // In an unset date the digits are "0" characters, but the offset is a zero byte.
  EXPECT_EQ(unset[16], 0);
  const auto text = ctime_text(kMidsummer1993);
  EXPECT_EQ(std::string(text.begin(), text.end()), "Wed Jun 30 21:49:08 1993\n");
  // 29 days earlier is 1 June: a day of one digit is padded with a space, so the text keeps its 25
  // characters.
  const auto early = ctime_text(kMidsummer1993 - 29 * 86400);
  EXPECT_EQ(std::string(early.begin(), early.end()), "Tue Jun  1 21:49:08 1993\n");
}

// The cases cover valid UTF-8 of two and three bytes, sequences that cannot be taken as UCS-2
// characters, and the cut after 64 characters.
TEST(JolietName, ConvertsUtf8AndTakesOtherBytesAsTheyAre) {
  struct Case {
    std::string name;
    std::u16string joliet;
  };
  const Case cases[] = {
      {"Read Me.txt", u"Read Me.txt"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"latin\xE9", u"latin\u00E9"},                      // not UTF-8: byte by byte
      {"\xF0\x9F\x98\x80", u"\u00F0\u009F\u0098\u0080"},  // beyond UCS-2: byte by byte
      {"\xC0\xAF", u"\u00C0\u00AF"},                      // an overlong form
      {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},            // a surrogate
      {"cut\xE2\x82", u"cut\u00E2\u0082"},
      {std::string(70, 'j'), std::u16string(64, u'j')},
  };
  for (const Case& c : cases) EXPECT_EQ(joliet_name(c.name), c.joliet) << c.name;
  // The high byte comes first, so U+20AC becomes 0x20, 0xAC on any host.
  EXPECT_EQ(ucs2_big_endian(u"A\u20AC"), (std::vector<std::uint8_t>{0, 'A', 0x20, 0xAC}));
}

}  // namespace
}  // namespace grelm::iso
