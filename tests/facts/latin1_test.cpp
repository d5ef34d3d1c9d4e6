// ISO 8859-1 and UTF-8 against Python 3's codecs ("latin-1" and "utf-8").
#include "facts/latin1.h"

#include <gtest/gtest.h>

#include <string>

namespace grelm {
namespace {

TEST(Latin1, EveryByteIsTheCharacterOfItsNumber) {
  const std::string latin1 = "caf\xE9 \xFF\xA0!";
  const std::string utf8 = "caf\xC3\xA9 \xC3\xBF\xC2\xA0!";
  EXPECT_EQ(utf8_of_latin1(latin1), utf8);
  EXPECT_EQ(latin1_of_utf8(utf8), latin1);
}

TEST(Latin1, TextItCannotWriteOrThatIsNoUtf8GivesNothing) {
  for (const std::string utf8 : {"\xC4\x80", "\xE2\x82\xAC", "a\xC3", "\xC0\xA9"}) {
    EXPECT_EQ(latin1_of_utf8(utf8), std::nullopt) << utf8;
  }
}

}  // namespace
}  // namespace grelm
