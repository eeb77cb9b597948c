/*
 * Checks VirtualPath and the UTF-8 helpers around it against fixed inputs, with non-ASCII text
 * spelled as byte escapes. Each path keeps two forms side by side: text, with its letters as
 * given, and key, the lower-cased form by which paths compare. A refused path comes back as an
 * empty optional, while malformed native bytes throw, and the tests keep these outcomes apart.
 */
#include <gtest/gtest.h>

#include <utility>

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/virtual_path.h"

namespace tarvelo::core {
namespace {

struct JoinCase {
  const char* base;
  const char* relative;
  const char* text;
  bool above_root;
};

// Climbing past the root doesn't fail; the surplus climb is dropped and flagged. Routes/X has two
// segments, so the third .. finds nothing to remove and sets above_root, and the rest builds
// Global/Shapes/a.s from the root.
TEST(VirtualPath, JoinFoldsSeparatorsDotsAndClimbs) {
  const JoinCase cases[] = {
      {"ROUTES", "a//b\\.\\c", "ROUTES/a/b/c", false},
      {"", "..", "", true},
      {"a", "../b", "b", false},
      {"Routes/X", "..\\..\\..\\Global/Shapes/./a.s", "Global/Shapes/a.s", true},
      {"", "ROUTES\\My Route\\..\\Other", "ROUTES/Other", false},
      {"", ":x", ":x", false},
      {"", "a/.../b c/d:e", "a/.../b c/d:e", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    const auto base = VirtualPath::parse(c.base);
    ASSERT_TRUE(base);
    const auto joined = base->join(c.relative);
    ASSERT_TRUE(joined) << c.relative;
    EXPECT_EQ(joined->text, c.text) << c.relative;
    EXPECT_EQ(joined->key, to_lower_utf8(c.text));
    EXPECT_EQ(joined->above_root, c.above_root) << c.relative;
  }
}

TEST(VirtualPath, AbsoluteAndDriveTextsAreRejected) {
  for (const char* bad : {"/a", "\\a", "C:\\a", "C:", "a:", "x:y"})
    EXPECT_FALSE(VirtualPath::parse(bad)) << bad;
  // Only the relative text is checked, never the base.
  const auto odd = VirtualPath::parse("a/../x:/q");
  // The drive-like segment comes first only after a/.. folds away, so the check on the raw text
  // doesn't see it.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->text, "x:/q");
  EXPECT_TRUE(odd->join("z"));
}

TEST(VirtualPath, AboveRootSticksThroughJoinsAndParentClearsIt) {
  auto p = VirtualPath::parse("../a/b");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->above_root);
  p = p->join("c");
  EXPECT_TRUE(p->above_root);
  EXPECT_EQ(p->text, "a/b/c");
  EXPECT_FALSE(p->parent().above_root);
  // Comparison ignores the flag.
  EXPECT_EQ(*p, *VirtualPath::parse("A/B/C"));
}

TEST(VirtualPath, ParentFileNameAndExtension) {
  const auto p = *VirtualPath::parse("Dir/Sub/b.c.s");
  EXPECT_EQ(p.parent().text, "Dir/Sub");
  EXPECT_EQ(p.parent().key, "dir/sub");
  EXPECT_EQ(VirtualPath::parse("a")->parent().text, "");
  EXPECT_EQ(VirtualPath{}.parent().text, "");
  EXPECT_EQ(p.file_name(), "b.c.s");
  // The last dot starts the extension, unless it opens the name: .rc has none, so a replacement is
  // appended to it.
  EXPECT_EQ(p.extension(), ".s");
  EXPECT_EQ(p.replace_extension(".sd").text, "Dir/Sub/b.c.sd");
  EXPECT_EQ(p.replace_extension(".SD").key, "dir/sub/b.c.sd");
  EXPECT_EQ(VirtualPath::parse("a/.rc")->extension(), "");
  EXPECT_EQ(VirtualPath::parse("a/.rc")->replace_extension(".x").text, "a/.rc.x");
  EXPECT_EQ(VirtualPath::parse("a.")->extension(), ".");
  EXPECT_EQ(VirtualPath::parse("cab")->replace_extension(".sd").text, "cab.sd");
  EXPECT_EQ(VirtualPath{}.file_name(), "");
}

// With signed chars 0xC3 would be negative and é would sort before a.
TEST(VirtualPath, OrderIsByKeyBytesUnsigned) {
  const auto a = *VirtualPath::parse("a");
  const auto ab = *VirtualPath::parse("A/b");
  const auto high = *VirtualPath::parse("\xC3\xA9");  // é sorts after every ASCII key
  EXPECT_LT(a, ab);
  EXPECT_LT(ab, high);
  EXPECT_LT(*VirtualPath::parse("z"), high);
}

TEST(ToLowerUtf8, FoldsOnlyTheChosenRanges) {
  // ÀÉЁЯZ× -> àéёяz× (× stays); ŸĀΩҐ unchanged.
  EXPECT_EQ(to_lower_utf8("\xC3\x80\xC3\x89\xD0\x81\xD0\xAF"
                          "Z\xC3\x97"),
            "\xC3\xA0\xC3\xA9\xD1\x91\xD1\x8F"
            "z\xC3\x97");
  const std::string untouched = "\xC5\xB8\xC4\x80\xCE\xA9\xD2\x90";
  EXPECT_EQ(to_lower_utf8(untouched), untouched);
}

TEST(ToLowerUtf8, InvalidBytesPassThroughAndOverlongsShrink) {
  EXPECT_EQ(to_lower_utf8("\xC3"), "\xC3");
  // The literal is split because a hex escape takes every hex digit after it, and A is one.
  EXPECT_EQ(to_lower_utf8("\xE0"
                          "A"),
            "\xE0"
            "a");
  // The overlong pair decodes to 0x41, an A, and is written back as a single byte.
  EXPECT_EQ(to_lower_utf8("\xC1\x81"), "a");
  EXPECT_EQ(to_lower_utf8("\x80\xFF"
                          "B"),
            "\x80\xFF"
            "b");
  // A surrogate is written back as decoded.
  EXPECT_EQ(to_lower_utf8("\xED\xA0\x80"), "\xED\xA0\x80");
}

TEST(AppendUtf8, WritesEachLengthAtItsBoundaries) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, bytes] : cases) {
    std::string out = "x";
    append_utf8(out, cp);
    EXPECT_EQ(out, std::string("x") + bytes) << std::hex << cp;
  }
}

// D83D and DE00 join to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. Inputs with zero bytes need an
// explicit length, since a plain literal would stop at the first one.
TEST(Utf16LeToUtf8, JoinsPairsKeepsLoneSurrogatesAndDropsAnOddByte) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {std::string("\x00\xDE\x3D\xD8", 4), "\xED\xB8\x80\xED\xA0\xBD"},
      {std::string("\x1F\x04\x00\x00\x41", 5), std::string("\xD0\x9F\x00", 3)},
      {std::string(), std::string()},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf16le_to_utf8(in), out);
}

TEST(NativeConversion, StrictAboutMalformedUtf8) {
  EXPECT_EQ(to_generic_utf8(std::filesystem::path("a\\b/c")), "a/b/c");
  EXPECT_EQ(to_generic_utf8(std::filesystem::path()), "");
  EXPECT_EQ(to_generic_utf8(std::filesystem::path("R\xC3\xA9seau")), "R\xC3\xA9seau");
  // In order: a cut-off sequence, an overlong A, a surrogate, U+110000 just above the last code
  // point, and a byte UTF-8 never uses. to_lower_utf8 accepts the first three.
  for (const char* bad : {"\xC3", "\xC1\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"}) {
    EXPECT_THROW(to_generic_utf8(std::filesystem::path(bad)), Utf8ConversionError);
    EXPECT_THROW(utf8_to_path(bad), Utf8ConversionError);
    EXPECT_THROW(VirtualPath::from_native(std::filesystem::path(bad)), Utf8ConversionError);
  }
  EXPECT_EQ(utf8_to_path("a\\b").native(), "a\\b");
  const auto p = VirtualPath{}.join_native(std::filesystem::path("Trains\\Trainset/X.eng"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->text, "Trains/Trainset/X.eng");
  EXPECT_FALSE(VirtualPath::from_native(std::filesystem::path("/etc/passwd")));
}

}  // namespace
}  // namespace tarvelo::core
