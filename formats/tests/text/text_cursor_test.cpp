/*
 * Covers two ways of reading the same text. TextCursor walks it token by token and moves its
 * position forward, while the STF helpers work on begin and end offsets: find_stf_block yields the
 * range of a body, which can be searched again or split into tokens. The two differ on purpose in
 * places: a control byte is part of a word for the cursor but a separator for the helpers, and a
 * quoted bracket counts as a bracket only for the cursor.
 */
#include "tarvelo/formats/text/text_cursor.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

std::vector<std::string> all_tokens(std::string_view text) {
  TextCursor cursor{text};
  std::vector<std::string> out;
  while (auto t = cursor.next_token()) out.emplace_back(*t);
  // The walk must also consume trailing blanks, so the cursor ends exactly at the end of the text.
  EXPECT_EQ(cursor.position, text.size());
  return out;
}

std::string body(std::string_view text, std::string_view name) {
  auto r = find_stf_block(text, name, {0, text.size()});
  // The marker keeps a missing block apart from a block with an empty body, which gives "".
  if (!r) return "<none>";
  return std::string(text.substr(r->begin, r->end - r->begin));
}

TEST(TextCursor, ReadsBracketsQuotedStringsAndWords) {
  EXPECT_EQ(all_tokens("TrackDB ( \"a b\" x(y) )"),
            (std::vector<std::string>{"TrackDB", "(", "a b", "x", "(", "y", ")", ")"}));
  EXPECT_EQ(all_tokens("\"\""), std::vector<std::string>{""});
  EXPECT_EQ(all_tokens("\"abc"), std::vector<std::string>{"abc"});
  EXPECT_EQ(all_tokens(" \t\r\n "), std::vector<std::string>{});
  EXPECT_EQ(all_tokens("a\"b c"), (std::vector<std::string>{"a\"b", "c"}));
  // A control byte is part of a word here, unlike for the keyword helpers.
  EXPECT_EQ(all_tokens("a\x01"
                       "b"),
            std::vector<std::string>{"a\x01"
                                     "b"});
}

TEST(TextCursor, TokensAreViewsIntoTheText) {
  const std::string text = "Name ( \"a b\" )";
  TextCursor cursor{text};
  // The third offset is 8, not 7, because a quoted token's view starts after its opening quote.
  for (const std::size_t at : {0u, 5u, 8u, 13u}) {
    const auto token = cursor.next_token();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->data(), text.data() + at) << *token;
  }
}

// Passing a block over ends where counting next_token's brackets ends, and the token after it is
// the same.
TEST(TextCursor, SkipBlockEndsWhereTheTokensSayTheBlockEnds) {
  const std::vector<std::string> texts = {
      "a b ) after",         " ( x ( y ) ) z ) after",
      "\"(\" ) ) after",  // a quoted bracket is a bracket token
      "\")\" after ) tail",
      "\"a ( b\" ) after",    // brackets inside a longer quote are not
      "wo\"rd ) \" ) after",  // a quote inside a word is part of it
      "\t\r\n(\t)\n)after",  "( never closed",         "\"unterminated ( )", "", ")", "\"\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Starts at each offset, even in the middle of a word or quote, and at one past the end, which
    // both ways must withstand.
    for (size_t from = 0; from <= text.size() + 1; ++from) {
      TextCursor counted{text, from};
      // The depth begins at 1 because skip_block expects a cursor already inside a block. If the
      // block is never closed, the loop ends when the tokens run out.
      size_t depth = 1;
      while (auto token = counted.next_token()) {
        if (*token == "(") ++depth;
        if (*token == ")" && --depth == 0) break;
      }
      TextCursor skipped{text, from};
      skipped.skip_block();
      EXPECT_EQ(skipped.position, counted.position) << "from " << from;
      EXPECT_EQ(skipped.next_token(), counted.next_token()) << "from " << from;
    }
  }
}

// Blocks nested in another block are passed over, so "engine" inside "wagon" is not found. Names
// match by case and as whole words. An unclosed body runs to the end of the text, but a bracket
// with nothing after it gives no block.
TEST(FindStfBlock, MatchesWholeKeywordsFollowedByABracket) {
  struct Case {
    const char* text;
    const char* name;
    const char* body;
  } cases[] = {
      {"wagon ( x ) engine ( type ( electric ) )", "engine", "type ( electric )"},
      {"wagon(engine( x ))", "engine", "<none>"},
      {"myengine ( x )", "engine", "<none>"},
      {"engine x ( y )", "engine", "<none>"},
      {"engine( x )", "engine", "x"},
      {"a ( \"(\" b )", "a", "\"(\" b"},
      {"a ( b ( c", "a", "b ( c"},
      {"Name ( x )", "name", "<none>"},
      {"name\x01( x\x02)", "name", "x"},
      {"x\x01name ( y )", "name", "y"},
      {"a (", "a", "<none>"},
      {"a ( )", "a", ""},
      {"a", "a", "<none>"},
      {"a ( \") \" ) b", "a", "\") \""},
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.text, c.name), c.body) << c.text;
}

TEST(FindStfBlock, SearchesOnlyWithinTheGivenRange) {
  std::string text = "outer ( inner ( 1 ) ) inner ( 2 )";
  auto outer = find_stf_block(text, "outer", {0, text.size()});
  ASSERT_TRUE(outer);
  // A nested block is reached by searching the range of its parent's body.
  auto inner = find_stf_block(text, "inner", *outer);
  ASSERT_TRUE(inner);
  EXPECT_EQ(text.substr(inner->begin, inner->end - inner->begin), "1");
  // The outer range ends before its closing bracket, so this search meets that stray bracket first
  // and must get past it.
  auto later = find_stf_block(text, "inner", {outer->end, text.size()});
  ASSERT_TRUE(later);
  EXPECT_EQ(text.substr(later->begin, later->end - later->begin), "2");
  // The body's ")" is looked for only up to the range's end.
  auto cut = find_stf_block(text, "outer", {0, 16});
  ASSERT_TRUE(cut);
  EXPECT_EQ(text.substr(cut->begin, cut->end - cut->begin), "inner (");
  EXPECT_FALSE(find_stf_block(text, "outer", {0, 7}));
  EXPECT_FALSE(find_stf_block(text, "outer", {500, 900}));
  // Blanks after "(" that run past the range give an empty body, not an inverted one.
  std::string blanks = "a (     x )";
  auto r = find_stf_block(blanks, "a", {0, 4});
  ASSERT_TRUE(r);
  EXPECT_LE(r->begin, r->end);
}

TEST(ReadStfToken, TakesTheFirstTokenOfARange) {
  std::string text = "\"two words\" 2";
  EXPECT_EQ(read_stf_token(text, 0, text.size()), "two words");
  EXPECT_EQ(read_stf_token("( x )", 0, 5), "");
  EXPECT_EQ(read_stf_token("   ", 0, 3), "");
  // The range cuts the word after two characters. A bracket, blanks or a start past the text give
  // an empty string.
  EXPECT_EQ(read_stf_token("abc def", 0, 2), "ab");
  EXPECT_EQ(read_stf_token("abc", 10, 20), "");
  EXPECT_EQ(read_stf_token("x\x01y", 0, 3), "x");
}

TEST(SplitStfTokens, StopsAtTheFirstPlaceWithoutAToken) {
  auto split = [](std::string_view t) { return split_stf_tokens(t, {0, t.size()}); };
  EXPECT_EQ(split("1 2 \"three four\" 5"), (std::vector<std::string>{"1", "2", "three four", "5"}));
  EXPECT_EQ(split("1 2 ( 3 ) 4"), (std::vector<std::string>{"1", "2"}));
  // An empty quoted string looks the same as no token, so it ends the list and "b" is lost.
  EXPECT_EQ(split("a \"\" b"), std::vector<std::string>{"a"});
  EXPECT_EQ(split("a\x01"
                  "b"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split("\"open"), std::vector<std::string>{"open"});
  // An inverted range gives no tokens, and an end past the text is cut back to its length.
  EXPECT_EQ(split_stf_tokens("1 2", {2, 1}), std::vector<std::string>{});
  EXPECT_EQ(split_stf_tokens("1 2", {0, 99}), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace tarvelo::formats
