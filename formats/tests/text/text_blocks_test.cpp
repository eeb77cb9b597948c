/*
 * Pins down how raw file bytes become a tree of text blocks. read_text_utf8 first turns marked
 * UTF-16LE into UTF-8 and leaves other bytes alone; parse_text_blocks then builds nested blocks
 * with lower-case names and string values, which the accessors read back. Bad brackets are
 * tolerated, so many tests look at the tree rather than at the result of the parse. Only too deep
 * nesting sets an error, while text without a block merely returns false.
 */
#include "tarvelo/formats/text/text_blocks.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::formats {
namespace {

using testing::read_fixture;

// Builds a string byte by byte so that zero bytes, common in UTF-16 text, are kept.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Drops the parser's result on purpose: malformed input still leaves a tree, and the tests inspect
// that.
TextBlock parse(std::string_view text) {
  TextBlock root;
  parse_text_blocks(text, root);
  return root;
}

// Tree equality with the failing path in the message.
void expect_same_tree(const TextBlock& a, const TextBlock& b, const std::string& where = "root") {
  ASSERT_EQ(a.name, b.name) << where;
  ASSERT_EQ(a.values, b.values) << where;
  // The sizes must match before the loop indexes both lists. A failed assertion leaves only the
  // current call, so sibling blocks are still compared.
  ASSERT_EQ(a.children.size(), b.children.size()) << where;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    expect_same_tree(a.children[i], b.children[i], where + "/" + a.children[i].name);
}

TEST(ReadTextUtf8, ConvertsUtf16LeAndPassesOtherBytesThrough) {
  // The pair D83D DE00 joins into U+1F600, four UTF-8 bytes. A lone surrogate is not dropped or
  // replaced but encoded by itself in three bytes. Only the first FF FE counts as the mark; a
  // second one is text and becomes EF BB BF. Big-endian and UTF-8 marks pass through unchanged.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {bytes({0xFF, 0xFE}), ""},
      {bytes({0xFF, 0xFE, 0x41, 0x00}), "A"},
      {bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), bytes({0xF0, 0x9F, 0x98, 0x80})},
      {bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x41, 0x00}), bytes({0xED, 0xA0, 0xBD, 0x41})},
      {bytes({0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8}), bytes({0x41, 0xED, 0xA0, 0xBD})},
      {bytes({0xFF, 0xFE, 0x00, 0xDE}), bytes({0xED, 0xB8, 0x80})},
      {bytes({0xFF, 0xFE, 0x1F, 0x04, 0x00, 0x00}), bytes({0xD0, 0x9F, 0x00})},
      {bytes({0xFF, 0xFE, 0xFF, 0xFE}), bytes({0xEF, 0xBB, 0xBF})},
      {bytes({0xFE, 0xFF, 0x00, 0x41}), bytes({0xFE, 0xFF, 0x00, 0x41})},
      {bytes({0xEF, 0xBB, 0xBF, 0x41}), bytes({0xEF, 0xBB, 0xBF, 0x41})},
      {bytes({0xC3, 0x28, 0xFF}), bytes({0xC3, 0x28, 0xFF})},
      {bytes({0xFF}), bytes({0xFF})},
  };
  for (const Case& c : cases) {
    std::string error = "untouched";
    auto text = read_text_utf8(c.in, &error);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.out);
    // A successful read must not write to the caller's error string.
    EXPECT_EQ(error, "untouched");
  }
}

TEST(ReadTextUtf8, OddByteCountIsAnError) {
  std::string error;
  // After the two mark bytes a single byte remains, half of a UTF-16 unit. The error pointer may
  // be null.
  EXPECT_FALSE(read_text_utf8(bytes({0xFF, 0xFE, 0x41}), &error).has_value());
  EXPECT_EQ(error, "UTF-16LE file has an odd byte count.");
  EXPECT_FALSE(read_text_utf8(bytes({0xFF, 0xFE, 0x41}), nullptr).has_value());
}

TEST(ReadTextUtf8, IconvUtf16CopyReadsToTheSameTree) {
  std::string utf8 = read_fixture("sample.act");
  std::string utf16 = read_fixture("sample_utf16.act");
  ASSERT_FALSE(utf8.empty());
  // Proves that the fixture really starts with a UTF-16 mark; if it were UTF-8, the comparison
  // below would show nothing about conversion.
  ASSERT_EQ(static_cast<unsigned char>(utf16[0]), 0xFF);
  auto converted = read_text_utf8(utf16, nullptr);
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(*converted, utf8);
  TextBlock a, b;
  ASSERT_TRUE(parse_text_blocks(utf8, a));
  ASSERT_TRUE(parse_text_blocks(*converted, b));
  expect_same_tree(a, b);
  const TextBlock* header = b.find_child("tr_activity_header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->child_text("name"), "Утренний пригородный 🚆");
}

// A word not followed by a bracket becomes a value of the enclosing block, here the root. Names
// are lowered while values keep their case, and find_child compares exactly, so callers must ask
// for "mass", not "Mass".
TEST(ParseTextBlocks, BuildsNamedBlocksValuesAndRootWords) {
  TextBlock root = parse("SIMISA@@ Wagon ( Name ( \"Open Wagon\" ) Mass ( 10t ) )");
  EXPECT_EQ(root.values, std::vector<std::string>{"SIMISA@@"});
  ASSERT_EQ(root.children.size(), 1u);
  const TextBlock& wagon = root.children[0];
  EXPECT_EQ(wagon.name, "wagon");
  ASSERT_EQ(wagon.children.size(), 2u);
  EXPECT_EQ(wagon.children[0].name, "name");
  EXPECT_EQ(wagon.children[0].values, std::vector<std::string>{"Open Wagon"});
  EXPECT_EQ(wagon.find_child("mass")->values, std::vector<std::string>{"10t"});
  // The unit in "10t" makes the word no whole number, so the fallback 1 is returned, not 10.
  EXPECT_EQ(wagon.find_child("mass")->number(0, 1), 1);
  EXPECT_EQ(wagon.find_child("Mass"), nullptr);
}

TEST(ParseTextBlocks, DropsCommentAndSkipBlocks) {
  TextBlock root = parse("Comment ( a ( b ) ) Shape ( x ) _Skip ( y ) SKIP ( z ( w ) ) skip2 ( q )");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "shape");
  EXPECT_EQ(root.children[1].name, "skip2");

  // Without its closing bracket a comment is not dropped: it stays in the tree as an ordinary
  // block.
  TextBlock open = parse("Shape ( x ) comment ( abc");
  ASSERT_EQ(open.children.size(), 2u);
  EXPECT_EQ(open.children[1].name, "comment");
  EXPECT_EQ(open.children[1].values, std::vector<std::string>{"abc"});
}

TEST(ParseTextBlocks, MalformedBracketsNeverFail) {
  // Surplus closing brackets at the root are ignored, and the word before them stays a root value.
  TextBlock root = parse("a ) ) b ( c )");
  EXPECT_EQ(root.values, std::vector<std::string>{"a"});
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].values, std::vector<std::string>{"c"});

  TextBlock anon = parse("( x )");
  ASSERT_EQ(anon.children.size(), 1u);
  EXPECT_EQ(anon.children[0].name, "");
  EXPECT_EQ(anon.children[0].values, std::vector<std::string>{"x"});

  TextBlock none;
  // The result is false because no block was found, yet both words are stored in the root.
  EXPECT_FALSE(parse_text_blocks("just words", none));
  EXPECT_EQ(none.values.size(), 2u);
  EXPECT_FALSE(parse_text_blocks("", none));
}

TEST(ParseTextBlocks, QuotedTextKeepsNoMarkOfQuoting) {
  TextBlock t1 = parse("Text ( \"a(b\" )");
  EXPECT_EQ(t1.children.at(0).values, std::vector<std::string>{"a(b"});

  // The quoted "(" opens an anonymous block, closed by the only ")"; Text stays open.
  TextBlock t2 = parse("Text ( \"(\" )");
  ASSERT_EQ(t2.children.size(), 1u);
  ASSERT_EQ(t2.children[0].children.size(), 1u);
  EXPECT_EQ(t2.children[0].children[0].name, "");

  // The plus sign is an ordinary value and joins nothing. An empty quoted string still counts as a
  // value, and a quote inside a word belongs to that word.
  TextBlock plus = parse("name ( \"a\" + \"b\" ) empty ( \"\" ) w ( x\"y )");
  EXPECT_EQ(plus.children[0].values, (std::vector<std::string>{"a", "+", "b"}));
  EXPECT_EQ(plus.children[1].values, std::vector<std::string>{""});
  EXPECT_EQ(plus.children[2].values, std::vector<std::string>{"x\"y"});
  TextBlock unterminated = parse("n ( \"runs to the end )");
  EXPECT_EQ(unterminated.children[0].values, std::vector<std::string>{"runs to the end )"});
}

// Only the first word or quoted string of the body is kept, with its brackets as plain characters,
// and the rest is dropped. The block appended to each case shows that parsing resumes after the
// right closing bracket.
TEST(ParseTextBlocks, AlphabetBodyIsReadRaw) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
  } cases[] = {
      {"Alphabet ( \"AB()C\" )", {"AB()C"}}, {"alphabet ( xyz more words )", {"xyz"}}, {"alphabet ( )", {}},
      {"ALPHABET ( 'q r' tail )", {"q r"}},  {"alphabet ( a(b)c )", {"a(b)c"}},
  };
  for (const Case& c : cases) {
    TextBlock root = parse(std::string(c.text) + " next ( 1 )");
    ASSERT_EQ(root.children.size(), 2u) << c.text;
    EXPECT_EQ(root.children[0].name, "alphabet");
    EXPECT_EQ(root.children[0].values, c.values) << c.text;
    EXPECT_TRUE(root.children[0].children.empty()) << c.text;
    EXPECT_EQ(root.children[1].name, "next");
  }
}

TEST(ParseTextBlocks, DeepNestingIsAnErrorNotAStackOverflow) {
  std::string deep(200000, '(');
  TextBlock root;
  std::string error;
  EXPECT_FALSE(parse_text_blocks(deep, root, &error));
  EXPECT_EQ(error, "blocks nested deeper than 256 levels");

  // Nesting of exactly the permitted depth must still succeed; the limit itself is not an error.
  std::string fine = std::string(max_text_block_depth, '(') + std::string(max_text_block_depth, ')');
  TextBlock ok;
  error.clear();
  EXPECT_TRUE(parse_text_blocks(fine, ok, &error));
  EXPECT_EQ(error, "");

  // A deep tree built by hand is torn down without recursion.
  TextBlock top;
  // Each node gets one child, so its list does not grow again and the pointer stays valid. The
  // teardown under test happens when top leaves scope.
  TextBlock* at = &top;
  for (int i = 0; i < 200000; ++i) {
    at->children.emplace_back();
    at = &at->children.back();
  }
}

// Of two children with the same name the first wins, even when it is empty. In number(), an empty
// value reads as 0 and a leading blank is allowed, but a trailing blank, as in "12 ", gives the
// fallback, and so does an index past the end.
TEST(TextBlockAccessors, ChildTextAndNumberFollowTheirRules) {
  TextBlock root = parse("name ( ) name ( second ) n ( 1.5e3 +.5 0x10 12a \"\" \" 7\" \"12 \" inf 1,5 )");
  EXPECT_EQ(root.child_text("name"), "");
  EXPECT_EQ(root.child_text("missing"), "");
  const TextBlock& n = *root.find_child("n");
  EXPECT_EQ(n.number(0, -1), 1500);
  EXPECT_EQ(n.number(1, -1), 0.5);
  EXPECT_EQ(n.number(2, -1), 16);
  EXPECT_EQ(n.number(3, -1), -1);
  EXPECT_EQ(n.number(4, -1), 0);
  EXPECT_EQ(n.number(5, -1), 7);
  EXPECT_EQ(n.number(6, -1), -1);
  EXPECT_TRUE(std::isinf(n.number(7, -1)));
  EXPECT_EQ(n.number(8, -1), -1);
  EXPECT_EQ(n.number(99, -1), -1);
}

// The bytes of non-ASCII letters stay as they are, so the UTF-8 text remains valid.
TEST(LowerCopy, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(lower_copy("Tr_Activity ÄПривет"), "tr_activity ÄПривет");
}

}  // namespace
}  // namespace tarvelo::formats
