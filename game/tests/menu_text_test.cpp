// The text helpers under the menu's settings and command lines.
#include <gtest/gtest.h>

#include <array>

#include "tarvelo/game/game_command.h"
#include "tarvelo/game/menu_settings.h"

namespace tarvelo::game {
namespace {

TEST(MenuText, NumbersReadLikeTheSettingsFileHoldsThem) {
  struct Case {
    const char* text;
    std::int32_t number;
  };
  for (const Case& c : {Case{"42", 42}, Case{"  -7x", -7}, Case{"+5", 5}, Case{"\t12 minutes", 12},
                        Case{"abc", 99}, Case{"", 99}, Case{"99999999999", 99}, Case{"-", 99}})
    EXPECT_EQ(parse_int_setting(c.text, 99), c.number) << c.text;
  EXPECT_FLOAT_EQ(parse_float_setting(" 0.75", 1.0f), 0.75f);
  EXPECT_FLOAT_EQ(parse_float_setting("7", 1.0f), 7.0f);
  EXPECT_FLOAT_EQ(parse_float_setting("nan", 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(parse_float_setting("x", 0.5f), 0.5f);
}

TEST(MenuText, ListsKeepTheirNonEmptyTrimmedParts) {
  EXPECT_EQ(split_list("a ; ; b;  "), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_list(""), std::vector<std::string>{});
  EXPECT_EQ(trim_blanks(" \t x y \t"), "x y");
  EXPECT_EQ(trim_blanks(" \t "), "");
}

// The parser of the other desktop reads each of these back as the text that went in.
TEST(MenuText, ArgumentsAreQuotedOnlyWhereTheyMustBe) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  for (const Case& c :
       {Case{R"(C:\Games\RTS)", R"(C:\Games\RTS)"}, Case{R"(C:\My Games\RTS)", R"("C:\My Games\RTS")"},
        Case{R"(C:\My Games\)", R"("C:\My Games\\")"}, Case{R"(a"b)", R"("a\"b")"},
        Case{R"(a\"b)", R"("a\\\"b")"}, Case{R"(a b\)", R"("a b\\")"}, Case{"", R"("")"},
        Case{"tab\there", "\"tab\there\""}})
    EXPECT_EQ(quote_argument(c.text), c.quoted) << c.text;
  EXPECT_EQ(join_command({"prog", "", "a b"}), R"(prog "" "a b")");
}

// Cut texts end on a whole character, so a program reading them never gets half of one.
TEST(MenuText, BuffersAreCutAfterTheLastWholeCharacter) {
  std::array<char, 8> buffer;
  buffer.fill('x');
  copy_to_buffer(buffer, "abcdefgh");
  EXPECT_EQ(buffer_text(buffer), "abcdefg");
  copy_to_buffer(buffer, "abcde\xD0\x96z");  // the letter fits; the z does not
  EXPECT_EQ(buffer_text(buffer), "abcde\xD0\x96");
  copy_to_buffer(buffer, "abcdef\xD0\x96");  // it would end after seven bytes: one is left over
  EXPECT_EQ(buffer_text(buffer), "abcdef");
  copy_to_buffer(buffer, "ab\xE2\x82\xAC\xE2\x82\xAC");  // the second euro sign would be cut
  EXPECT_EQ(buffer_text(buffer), "ab\xE2\x82\xAC");
  EXPECT_EQ(buffer[5], 0);
}

TEST(MenuText, NicksAreCountedInCharacters) {
  EXPECT_EQ(count_characters("Иван"), 4u);
  EXPECT_EQ(count_characters("ab€"), 3u);
  EXPECT_EQ(count_characters(""), 0u);
}

}  // namespace
}  // namespace tarvelo::game
