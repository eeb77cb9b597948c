/*
 * Checks the low-level tools for STF text: numbers with units, block search, comment blanking and
 * the value cursor. Blocks are passed around as offset ranges into one text, so most block tests
 * find a range first and then use it with the same text. Inputs are written in lower case, the
 * form read_rolling_stock_text returns.
 */
#include "tarvelo/formats/stock/rolling_stock_text.h"

#include "decimal_comma_locale.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// Ranges are half open: end is one past the last character.
StfRange whole(std::string_view t) { return {0, t.size()}; }

// The unit must touch the number: "1.5 t" gives 1.5, and a leading blank gives 0, while a
// surrounding quote is skipped. Plain km means km/h here (100km gives 100 / 3.6), but 2km/s gives
// 2000. An unknown unit drops the factor altogether, so 4kn/furlong is 4 and not 4000. Values in
// kpa, psi and lb stay unconverted.
TEST(StfMeasure, UnitSuffixesGivePhysicalValues) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"36t", 36000},
      {"2.5t", 2500},
      {"3ft", 0.9144},
      {"1.5 t", 1.5},
      {"tt", 0},
      {"90km/h", 25},
      {"60mph", 26.8224},
      {"10kmph", 10 / 3.6},
      {"10kph", 10 / 3.6},
      {"100km", 100 / 3.6},
      {"200kn", 200000},
      {"5kw", 5000},
      {"2mw", 2000000},
      {"5000hp", 3.7285e6},
      {"50cm", 0.5},
      {"250mm", 0.25},
      {"20in", 0.508},
      {"10gal", 37.85411784},
      {"100lbf", 444.82216152605},
      {"100lb", 100},
      {"3.2m", 3.2},
      {"60000kg", 60000},
      {"400kpa", 400},
      {"90psi", 90},
      {"560n/m/s", 560},
      {"1e3kn", 1e6},
      {"\"12kn\"", 12000},
      {"", 0},
      {" 5kn", 0},
      {"-3kw", -3000},
      {"7", 7},
      {"2kn/m", 2000},
      {"1.5kn/m/s", 1500},
      {"3mph/s", 1.34112},
      {"7n/ft", 7 / 0.3048},
      {"4kn/furlong", 4},
      {"9/s", 9},
      {"2km/s", 2000},
      {"5lb/in", 5},
      // A note in other units after a "#" is no part of the unit.
      {"3133.2kw#4200hp", 3133200},
      {"394kn#88500lbs", 394000},
      {"267kn#60000lbs", 267000},
      {"160km/h#100mph", 160 / 3.6},
      {"12#", 12},
      {"#5kn", 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(parse_stf_measure(c.text), c.value, 1e-9 * (1 + std::abs(c.value))) << c.text;
}

// A bare number is taken as tonnes. In "60 kg" the blank cuts the unit off, so 60 is again tonnes
// and gives 60000, not 60. Unlike parse_stf_measure, this converts lb.
TEST(StfMeasure, MassesDefaultToTonnes) {
  EXPECT_EQ(parse_stf_mass("60"), 60000);
  EXPECT_EQ(parse_stf_mass("60t"), 60000);
  EXPECT_EQ(parse_stf_mass("60000kg"), 60000);
  EXPECT_NEAR(parse_stf_mass("1000lb"), 453.59237, 1e-9);
  EXPECT_NEAR(parse_stf_mass("2t-uk"), 2032.0938176, 1e-6);
  EXPECT_EQ(parse_stf_mass("60 kg"), 60000);
}

TEST(StfNumber, ReadsTheLeadingNumberOnly) {
  EXPECT_EQ(parse_stf_number("1e3"), 1000);
  EXPECT_EQ(parse_stf_number("12abc"), 12);
  EXPECT_EQ(parse_stf_number("--1"), 0);
  EXPECT_EQ(parse_stf_number("abc"), 0);
  EXPECT_EQ(parse_stf_number(""), 0);
  EXPECT_EQ(parse_stf_number("  \"12\""), 12);
  // Only the first 64 characters count: 64 ones make about 1.11e63, where all 70 would make
  // 1.11e69.
  EXPECT_EQ(parse_stf_number(std::string(70, '1')), 1.1111111111111111e63);
  EXPECT_EQ(parse_stf_number("1.5,7"), 1.5);
}

TEST(StfNumber, IgnoresADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  // Without such a locale the checks below would pass and prove nothing about it.
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
  EXPECT_EQ(parse_stf_number("2.5"), 2.5);
  EXPECT_EQ(parse_stf_number("2,5"), 2);
  EXPECT_EQ(parse_stf_measure("2.5kn"), 2500);
  EXPECT_EQ(parse_stf_product("2.5*80kn"), 200000);
  std::string list = "2 a ( 1.25 ) b ( \"0.5\" )";
  auto entries = parse_stf_named_values(list, whole(list));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value, 1.25f);
  EXPECT_EQ(entries[1].value, 0.5f);
}

// A missing second factor counts as 1, but a missing first one makes the product 0. Either side
// may carry a unit: 2.5 * 80000 is 200000.
TEST(StfProduct, MultipliesTwoMeasures) {
  EXPECT_EQ(parse_stf_product("2*3"), 6);
  EXPECT_EQ(parse_stf_product("1.5kn*2"), 3000);
  EXPECT_EQ(parse_stf_product("5*"), 5);
  EXPECT_EQ(parse_stf_product("*2"), 0);
  EXPECT_EQ(parse_stf_product("2.5*80kn"), 200000);
  EXPECT_EQ(parse_stf_product(" 2*3"), 0);
}

// The length is kept so that offsets mean the same before and after. The quoted parenthesis must
// not close the comment early, and only whole words match, which is why mycomment survives.
TEST(BlankStfComments, BlanksCommentSkipAndUnderscoreSkipBlocks) {
  std::string text = "comment ( a ( b ) \")\" ) wagon ( x ) mycomment ( y ) _skip ( z ) skip( v9 ) q";
  const std::size_t size = text.size();
  blank_stf_comments(text);
  EXPECT_EQ(text.size(), size);
  EXPECT_EQ(text.find("comment ( a"), std::string::npos);
  auto wagon = find_stf_block(text, "wagon", whole(text));
  ASSERT_TRUE(wagon);
  EXPECT_EQ(text.substr(wagon->begin, wagon->end - wagon->begin), "x");
  EXPECT_NE(text.find("mycomment ( y )"), std::string::npos);
  EXPECT_EQ(text.find('z'), std::string::npos);
  EXPECT_EQ(text.find("v9"), std::string::npos);
  EXPECT_EQ(text.back(), 'q');

  // An unclosed comment is blanked to the end of the text, so the engine block in it cannot be
  // found. The kept part, up to and including the blank before the comment, is 12 characters long.
  std::string open = "wagon ( 1 ) comment ( engine ( 2 )";
  blank_stf_comments(open);
  EXPECT_EQ(open, "wagon ( 1 ) " + std::string(open.size() - 12, ' '));
}

TEST(FindStfBlocks, ListsEveryBlockOfTheNameInOrder) {
  std::string text = "l ( a ( 1 ) b ( 2 ) a ( 3 a ( 4 ) ) ) a ( 5 )";
  auto l = find_stf_block(text, "l", whole(text));
  ASSERT_TRUE(l);
  auto blocks = find_stf_blocks(text, "a", *l);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(text.substr(blocks[0].begin, blocks[0].end - blocks[0].begin), "1");
  EXPECT_EQ(text.substr(blocks[1].begin, blocks[1].end - blocks[1].begin), "3 a ( 4 )");
  // Blocks inside other blocks are found, but a match is not searched again: those starting with
  // 1, 3 and 5 count, while a ( 4 ) lies inside a match and does not.
  EXPECT_EQ(find_stf_blocks(text, "a", whole(text)).size(), 3u);
  EXPECT_TRUE(find_stf_blocks("a", "a", {0, 1}).empty());
}

// Only direct children of the range count, quoted text is passed over, and the first of two
// matches is returned.
TEST(FindStfChildBlock, SkipsBlocksNestedInOthers) {
  std::string text = "lights ( 1 light ( type ( 4 ) ) ) \"type ( q )\" type ( freight ) type ( x )";
  auto r = find_stf_child_block(text, "type", whole(text));
  ASSERT_TRUE(r);
  EXPECT_EQ(text.substr(r->begin, r->end - r->begin), "freight");
  EXPECT_FALSE(find_stf_child_block(text, "light", whole(text)));
  EXPECT_FALSE(find_stf_child_block("a ( type ( 1 ) )", "type", {0, 16}));
}

// An empty word is found in a block that exists but not in an absent one. Bytes wrap above 255, so
// 257 gives 1, but a negative value gives 0 instead of wrapping.
TEST(StfBlockQueries, ContainsAndByte) {
  std::string text = "t ( \"handbrake, triple_valve\" ) b1 ( -3 ) b2 ( 255 ) b3 ( 257 ) e ( )";
  auto t = find_stf_block(text, "t", whole(text));
  EXPECT_TRUE(stf_block_contains(text, t, "triple_valve"));
  EXPECT_TRUE(stf_block_contains(text, t, ""));
  EXPECT_FALSE(stf_block_contains(text, t, "vacuum"));
  EXPECT_FALSE(stf_block_contains(text, std::nullopt, ""));
  EXPECT_FALSE(stf_block_contains(text, find_stf_block(text, "e", whole(text)), "x"));
  EXPECT_EQ(read_stf_block_byte(text, whole(text), "b1"), 0);
  EXPECT_EQ(read_stf_block_byte(text, whole(text), "b2"), 255);
  EXPECT_EQ(read_stf_block_byte(text, whole(text), "b3"), 1);
  EXPECT_EQ(read_stf_block_byte(text, whole(text), "absent"), 0);
}

TEST(StfNamedValues, ReadsACountedListOfPairs) {
  std::string list = "2 a ( 1 ) b ( \"x\" ) \"c d\" ( f(1) )";
  // The leading count must be there but does not limit the list: 2 is announced and 3 entries come
  // back.
  auto entries = parse_stf_named_values(list, whole(list));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[0].value, 1);
  EXPECT_EQ(entries[0].text, "");
  EXPECT_EQ(entries[1].name, "b");
  EXPECT_EQ(entries[1].value, 0);
  EXPECT_EQ(entries[1].text, "x");
  EXPECT_EQ(entries[2].name, "c d");
  EXPECT_EQ(entries[2].value, 0);
  std::string no_count = "a ( 1 ) b ( \"x\" )";
  EXPECT_TRUE(parse_stf_named_values(no_count, whole(no_count)).empty());
  EXPECT_TRUE(parse_stf_named_values("3", {0, 1}).empty());
  std::string cut = "1 a ( 7";
  // An entry cut off before its closing parenthesis still keeps its value.
  auto open = parse_stf_named_values(cut, whole(cut));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].value, 7);
}

TEST(StfValueCursor, ReadsSuccessiveValuesWithinTheBlock) {
  std::string text = "size ( 3.2m \"4 5\" 20ft ) next ( 9 )";
  auto block = find_stf_block(text, "size", whole(text));
  StfValueCursor cursor(text, block);
  ASSERT_TRUE(cursor.found());
  // peek_count gives the whole part, 3, and does not advance, so the next call still reads 3.2.
  EXPECT_EQ(cursor.peek_count(), 3);
  EXPECT_EQ(cursor.next_number(), 3.2);
  EXPECT_EQ(cursor.remaining(), "\"4 5\" 20ft");
  EXPECT_EQ(cursor.next_token(), "4 5");
  EXPECT_NEAR(cursor.next_measure(), 6.096, 1e-12);
  EXPECT_EQ(cursor.remaining(), "");
  // At the end of the block the cursor gives 0 and empty text; it does not run on into next ( 9 ).
  EXPECT_EQ(cursor.next_number(), 0);
  EXPECT_EQ(cursor.next_token(), "");

  StfValueCursor missing(text, std::nullopt);
  EXPECT_FALSE(missing.found());
  EXPECT_EQ(missing.next_number(), 0);
  EXPECT_EQ(missing.next_token(), "");
  EXPECT_EQ(missing.remaining(), "");
  EXPECT_EQ(missing.position(), 0u);

  std::string neg = "c ( -4 )";
  StfValueCursor count(neg, find_stf_block(neg, "c", whole(neg)));
  EXPECT_EQ(count.peek_count(), 0);
  // A range past the text is bounded by the text.
  StfValueCursor wide(neg, StfRange{4, 400});
  // Offset 4 is the minus sign. The range was not cut at the block's end, so the closing
  // parenthesis is left over.
  EXPECT_EQ(wide.next_number(), -4);
  EXPECT_EQ(wide.remaining(), ")");
}

TEST(ReadRollingStockText, LowerCasesAsciiOnly) {
  std::string error;
  auto text = read_rolling_stock_text("Wagon ( Name ( ÄБ ) )", &error);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "wagon ( name ( ÄБ ) )");
  // One byte after the UTF-16LE mark is half a code unit, so no text is returned and error says
  // why.
  EXPECT_FALSE(read_rolling_stock_text("\xff\xfe\x41", &error));
  EXPECT_EQ(error, "UTF-16LE file has an odd byte count.");
}

}  // namespace
}  // namespace tarvelo::formats
