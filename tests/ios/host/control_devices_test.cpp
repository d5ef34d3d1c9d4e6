// The path of an NT insert request as the host reads it out of the request buffer.
#include "ios/control_devices.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "facts/byte_order.h"
#include "facts/control_codes.h"

namespace grelm::ios {
namespace {

using InsertBuffer = std::array<std::uint8_t, drives::kNtInsertBufferSize>;

// A buffer for drive E: holding the given code units from offset 4, zeros after them.
InsertBuffer insert_buffer(std::u16string_view units) {
  InsertBuffer buffer{};
  store_le32(buffer.data(), 'E');
  for (std::size_t i = 0; i < units.size(); ++i) store_le16(&buffer[4 + 2 * i], units[i]);
  return buffer;
}

TEST(NtInsertPath, EndsAtTheFirstZeroOrAfter255Units) {
  EXPECT_EQ(nt_insert_path(insert_buffer(u"/a.gmd")), "/a.gmd");
  EXPECT_EQ(nt_insert_path(insert_buffer(u"")), "");
  EXPECT_EQ(nt_insert_path(insert_buffer(std::u16string(255, u'p'))), std::string(255, 'p'));
}

TEST(NtInsertPath, PairsBecomeOneCharacter) {
  // U+00E9 and U+1F4BF, as UTF-8 from Python's codecs.
  EXPECT_EQ(nt_insert_path(insert_buffer(u"/\u00E9\U0001F4BF.gmd")),
            "/\xC3\xA9\xF0\x9F\x92\xBF.gmd");
}

// Written as three bytes each, an unpaired surrogate made a path no file on this system has.
TEST(NtInsertPath, AnUnpairedSurrogateIsRefused) {
  const char16_t high = 0xD83D;
  const char16_t low = 0xDCBF;
  EXPECT_EQ(nt_insert_path(insert_buffer(std::u16string(u"/a") + high + u".gmd")), std::nullopt);
  EXPECT_EQ(nt_insert_path(insert_buffer(std::u16string(u"/a") + low)), std::nullopt);
  // A pair's first half as the 255th unit: its second half has no room in the request.
  EXPECT_EQ(nt_insert_path(insert_buffer(std::u16string(254, u'p') + high)), std::nullopt);
}

}  // namespace
}  // namespace grelm::ios
