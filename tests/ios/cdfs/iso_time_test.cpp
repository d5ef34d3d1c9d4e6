// Both recorded time forms, with their offsets from GMT and the dates that cannot be meant.
#include "ios/cdfs/iso_time.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using platform::testing::case_name;

// Runs two tables of encoded times through decode_short_time and decode_long_time and compares
// each result with an expected Timestamp or with nullopt. Short rows hold the encoded bytes as
// they are, while long rows hold digits and an offset that the test body assembles first. Several
// rows spell the same instant in different zones, so an offset applied with the wrong sign shows
// up as a wrong second count.
struct ShortCase {
  std::string name;
  std::array<std::uint8_t, kShortTimeSize> bytes;
  std::optional<Timestamp> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failures then show the row's name instead of its raw bytes.
void PrintTo(const ShortCase& row, std::ostream* out) { *out << row.name; }

class ShortTimeTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortTimeTest, Decodes) {
  EXPECT_EQ(decode_short_time(GetParam().bytes), GetParam().expected);
}

// The first byte counts years from 1900, so 101 is 2001 and 255 is 2155. The last is a signed
// count of quarter hours: 0xEC is -20, five hours west, which makes 20:46:40 on the 8th 01:46:40
// GMT on the 9th.
INSTANTIATE_TEST_SUITE_P(
    Times, ShortTimeTest,
    ::testing::Values(
        ShortCase{"gmt", {101, 9, 9, 1, 46, 40, 0}, Timestamp{1'000'000'000, 0}},
        // 03:46:40 at GMT+2 is 01:46:40 GMT.
        ShortCase{"east_of_gmt", {101, 9, 9, 3, 46, 40, 8}, Timestamp{1'000'000'000, 0}},
        ShortCase{"west_of_gmt", {101, 9, 8, 20, 46, 40, 0xEC}, Timestamp{1'000'000'000, 0}},
        ShortCase{"epoch", {70, 1, 1, 0, 0, 0, 0}, Timestamp{0, 0}},
        ShortCase{"before_the_epoch", {69, 12, 31, 23, 59, 59, 0}, Timestamp{-1, 0}},
        ShortCase{"leap_day", {100, 2, 29, 0, 0, 0, 0}, Timestamp{951'782'400, 0}},
        ShortCase{"last_year", {255, 12, 31, 23, 59, 59, 0}, Timestamp{5'869'583'999, 0}},
        ShortCase{
            "offset_out_of_range_is_gmt", {101, 9, 9, 1, 46, 40, 100}, Timestamp{1'000'000'000, 0}},
        ShortCase{"unset", {0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        ShortCase{"month_13", {101, 13, 1, 0, 0, 0, 0}, std::nullopt},
        ShortCase{"february_30", {101, 2, 30, 0, 0, 0, 0}, std::nullopt},
        ShortCase{"hour_24", {101, 1, 1, 24, 0, 0, 0}, std::nullopt},
        ShortCase{"second_60", {101, 1, 1, 0, 0, 60, 0}, std::nullopt}),
    case_name<ShortCase>);

struct LongCase {
  std::string name;
  std::string digits;  // 16 digits; the offset byte follows
  std::int8_t offset;
  std::optional<Timestamp> expected;
};

void PrintTo(const LongCase& row, std::ostream* out) { *out << row.name; }

class LongTimeTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongTimeTest, Decodes) {
  std::array<std::uint8_t, kLongTimeSize> bytes{};
  // Stops at 16 so the digits cannot reach the offset byte; a shorter string leaves zeros behind
  // it.
  std::copy_n(GetParam().digits.begin(), std::min<std::size_t>(16, GetParam().digits.size()),
              bytes.begin());
  bytes[16] = static_cast<std::uint8_t>(GetParam().offset);
  EXPECT_EQ(decode_long_time(bytes), GetParam().expected);
}

// The last two digits are hundredths, so 25 becomes 250,000,000 ns. Offset 4 is one hour east,
// taking 02:46:40 back to 01:46:40. The "not_digits" row has a letter O in its year and month.
INSTANTIATE_TEST_SUITE_P(
    Times, LongTimeTest,
    ::testing::Values(LongCase{"gmt", "2001090901464025", 0, Timestamp{1'000'000'000, 250'000'000}},
                      LongCase{"east_of_gmt", "2001090902464000", 4, Timestamp{1'000'000'000, 0}},
                      LongCase{"unset_digits", "0000000000000000", 0, std::nullopt},
                      LongCase{"unset_zero_bytes", std::string(16, '\0'), 0, std::nullopt},
                      LongCase{"not_digits", "2001O90901464000", 0, std::nullopt},
                      LongCase{"day_0", "2001090001464000", 0, std::nullopt}),
    case_name<LongCase>);

}  // namespace
}  // namespace grelm::cdfs
