#include <gtest/gtest.h>

#include <string>

#include "tarvelo/core/utf8.h"

namespace tarvelo::core {
namespace {

TEST(Utf16ToUtf8, PairsJoinAndUnpairedSurrogatesBecomeReplacement) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {u"", ""},
      {u"ab", "ab"},
      {u"\u0416\u20AC", "\xD0\x96\xE2\x82\xAC"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83D}, fffd},                 // high surrogate at the end
      {{0xDE00, 0xDE00}, fffd + fffd},  // low surrogates alone
      {{0xD83D, u'x'}, fffd + "x"},     // high surrogate before an ordinary unit
      {{0xD83D, 0xD83D, 0xDE00}, fffd + "\xF0\x9F\x98\x80"},
      {{0xFFFF, 0x0000}, std::string("\xEF\xBF\xBF") + '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.utf8);
}

}  // namespace
}  // namespace tarvelo::core
