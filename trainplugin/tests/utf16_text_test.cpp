// The bridge's text conversions: the edge cases of lone surrogates and cut sequences, and valid
// text against Python's own codecs.

#include <gtest/gtest.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>

#include <string>

#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

TEST(Utf16Text, LoneSurrogatesAndCutSequencesStandForThemselves) {
  // A lone surrogate is encoded as if it were an ordinary three-byte character, so it is not lost
  // or replaced.
  EXPECT_EQ(utf16_to_utf8(u"\xD800"), "\xED\xA0\x80");
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  // The length is given because the literal contains a zero byte; without it the expected string
  // would end after the "a".
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'a', 0, 0xDC00}), std::string("a\0\xED\xB0\x80", 5));
  // The low five bits of C3 and the low six of 28 combine: 3 * 64 + 0x28 = 0xE8.
  EXPECT_EQ(utf8_to_utf16("\xC3\x28"), u"\u00E8");  // the second byte taken as a continuation
  EXPECT_EQ(utf8_to_utf16("ab\xE2"), u"ab\u00E2");
  EXPECT_EQ(utf8_to_utf16("\x80"), u"\u0080");
  // 0x1F600 - 0x10000 = 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, hence D83D and
  // DE00.
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf16Text, ValidTextConvertsAsPythonsCodecsDo) {
  test_support::TempDir dir("tarvelo-utf16");
  const std::string texts[] = {"plain ascii", "Привет, ВЛ80", "żółć €", "日本語", "\U0001F600 \U0010FFFD"};
  std::string joined;
  for (const std::string& t : texts) joined += t + "\n";
  test_support::write_file(dir / "utf8", joined);
  // The utf-16-le codec writes no byte order mark, so the file holds just the text's units.
  ASSERT_EQ(test_support::run("python3 -c \"import sys; t = open(sys.argv[1], encoding='utf-8').read(); "
                              "open(sys.argv[2], 'wb').write(t.encode('utf-16-le'))\" " +
                              test_support::quote(dir / "utf8") + " " + test_support::quote(dir / "utf16")),
            0);
  const std::string wide = test_support::read_file(dir / "utf16");
  ASSERT_EQ(wide.size() % 2, 0u);
  // The bytes are taken as units in the machine's own order, which matches the file on a
  // little-endian machine.
  const std::u16string units(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
  EXPECT_EQ(utf8_to_utf16(joined), units);
  EXPECT_EQ(utf16_to_utf8(units), joined);
}

}  // namespace
}  // namespace tarvelo::trainplugin
