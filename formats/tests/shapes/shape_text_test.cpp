/*
 * Follows text shapes on their way to binary: tokenize_text_shape splits the text,
 * parse_text_shape builds a tree of values and child blocks, and write_binary_shape_tokens writes
 * a block as records. Single blocks are compared byte for byte with records built here, while
 * whole files go through text_shape_to_binary and, in one case, on to parse_binary_shape. The
 * remaining tests pin the number and Unicode conversions and the token dictionary that the writer
 * depends on.
 */
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_text.h>

#include <gtest/gtest.h>

#include "shape_test_builder.h"

namespace tarvelo::formats {
namespace {

using shape_test::f32;
using shape_test::u32;

// The record written for the first block inside "shape ( ... )".
std::string record_of(const std::string& inner) {
  // A failed parse returns an empty string after reporting the error, so the caller's comparison
  // fails too instead of reading a null root.
  std::string error;
  const auto root = parse_text_shape(tokenize_text_shape("shape ( " + inner + " )"), &error);
  EXPECT_TRUE(root) << error;
  if (!root) return {};
  // Plain values have no child and are passed over; only the first block is written.
  for (const TextShapeItem& item : root->items) {
    if (!item.child) continue;
    std::string out;
    write_binary_shape_tokens(out, *item.child);
    return out;
  }
  return {};
}

// Token id, content length, then name length byte, name units and payload.
std::string record(uint32_t id, const std::string& payload, const std::string& utf16_name = {},
                   size_t units = 0) {
  // The name comes already encoded as UTF-16 bytes, so it is twice as long as units.
  const std::string content = std::string(1, static_cast<char>(units)) + utf16_name + payload;
  return u32({id, static_cast<uint32_t>(content.size())}) + content;
}

TEST(ShapeText, BlocksAreWrittenByTheirLayout) {
  const std::string point1 = record(2, f32({1, 2, 3})), point0 = record(2, f32({0, 0, 0}));
  struct Case {
    const char* text;
    std::string bytes;
  };
  // The count in front of a table is written from the blocks found, not from the text: "points (
  // 5" with one point gives 1. Numbers are read by the kind the layout gives them, so ff000000 is
  // hexadecimal while -5 in the same block is decimal and becomes 0xFFFFFFFB. A word where a float
  // belongs, such as bias, becomes 0. The comment and volumes blocks become nine bytes: token 0,
  // length 1 and an empty name, with their contents dropped.
  const std::vector<Case> cases = {
      {"points ( 2 point ( 1 2 3 ) point ( 0 0 0 ) )", record(7, u32({2}) + point1 + point0)},
      {"points ( 5 point ( 1 2 3 ) )", record(7, u32({1}) + point1)},
      {"points ( point ( 1 2 3 ) )", record(7, u32({1}) + point1)},  // no value: the count comes first
      {"hierarchy ( 3 -1 0 0 )", record(67, u32({3, 0xFFFFFFFF, 0, 0}))},
      {"vtx_state ( 00000001 0 -5 0 ff000000 )", record(46, u32({1, 0, 0xFFFFFFFB, 0, 0xFF000000}))},
      {"tex_idxs ( )", record(61, u32({0}))},
      {"comment ( points ( 1 point ( 1 2 3 ) ) )", std::string("\0\0\0\0\1\0\0\0\0", 9)},
      {"texture ( 1 2 bias 0 )", record(15, u32({1, 2}) + f32({0}) + u32({0}))},
      {"point ( 1 2 3 7 )", record(2, f32({1, 2, 3}) + u32({7}))},  // beyond the layout: u
      {"tcb_key ( 4 0.5 1.5 2e1 )", record(20, u32({4}) + f32({0.5f, 1.5f, 20.0f}))},
      {"image ( \"A b\\x\" )", record(13, std::string("\x05\0A\0 \0b\0\\\0x\0", 12))},
      {"matrix MAIN ( 1 0 0 0 1 0 0 0 1 4 5 6 )",
       record(65, f32({1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6}), std::string("M\0A\0I\0N\0", 8), 4)},
      {"volumes ( 1 vol_sphere ( ) )", std::string("\0\0\0\0\1\0\0\0\0", 9)},
  };
  for (const Case& c : cases) EXPECT_EQ(record_of(c.text), c.bytes) << c.text;

  const std::string long_label(300, 'L');
  const std::string r = record_of("matrix " + long_label + " ( 1 0 0 0 1 0 0 0 1 0 0 0 )");
  // Stops the test before r[8] is read from a record that is too short.
  ASSERT_GT(r.size(), 9u);
  EXPECT_EQ(static_cast<uint8_t>(r[8]), 255) << "a label is cut to 255 units";
  // Token and length, the name count byte, 255 units of two bytes, and twelve floats.
  EXPECT_EQ(r.size(), 8u + 1 + 510 + 48);
}

TEST(ShapeText, LabelsOnlyForKnownNames) {
  std::string error;
  const auto root = parse_text_shape(
      tokenize_text_shape("SIMISA@@ JINX0s1t\nSHAPE ( prim_state P0 ( 1 ) bogus B ( 2 ) )"), &error);
  ASSERT_TRUE(root) << error;
  // The three items are the prim_state block, the value bogus and the block b. Since bogus is not
  // a known name, B is not taken as its label but becomes the name of the next block, in lower
  // case like SHAPE.
  ASSERT_EQ(root->items.size(), 3u);
  EXPECT_EQ(root->items[0].child->name, "prim_state");
  EXPECT_EQ(root->items[0].child->label, "P0");
  EXPECT_EQ(root->items[1].value, "bogus") << "an unknown name before a label is a value";
  EXPECT_EQ(root->items[2].child->name, "b");
  EXPECT_EQ(root->items[2].child->label, "");
}

TEST(ShapeText, TreeErrors) {
  struct Case {
    std::string text, error;
  };
  // The last case has 100000 open brackets but fails at the first one, which has no name in front
  // of it, and so never reaches the depth limit.
  const std::vector<Case> cases = {
      {"SIMISA@@@@@@@@@@JINX0s1t______\r\n points ( 1 )", "Text shape has no shape block."},
      {"shape ( points ( 2 point ( 1 2 3 )", "Text shape ends inside points."},
      {"shape ( points ( 1 ) ( 2 ) )", "Text shape has a block without a name in shape."},
      {"shape ( points ( ( 2 ) ) )", "Text shape has a block without a name in points."},
      {"shape ( " + std::string(100000, '('), "Text shape has a block without a name in shape."},
  };
  for (const Case& c : cases) {
    const ShapeBytes b = text_shape_to_binary(c.text);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error, c.error);
  }
  std::string deep = "shape ( ";
  for (int i = 0; i < 100000; ++i) deep += "a ( ";
  // The limit has to end the parse early, because nesting this deep could exhaust the stack of a
  // recursive reader.
  EXPECT_EQ(text_shape_to_binary(deep).error, "Text shape nests blocks deeper than 256 levels.");
  deep = "shape ( ";
  for (int i = 0; i < 200; ++i) deep += "a ( ";
  // One bracket more than the loop above opened, to close the shape block as well.
  for (int i = 0; i < 201; ++i) deep += ") ";
  EXPECT_TRUE(text_shape_to_binary(deep).ok) << "real shapes nest about a dozen levels";
  // The first two bytes mark UTF-16LE and leave a single byte, which is half a unit.
  EXPECT_EQ(text_shape_to_binary(std::string("\xFF\xFE\x41", 3)).error,
            "UTF-16LE file has an odd byte count.");
}

TEST(ShapeText, CommentInsideATableMakesItUnreadable) {
  // The conversion itself succeeds. The comment becomes a record with token 0 inside table 7,
  // where the binary reader expects a point, so the error shows only when the body is parsed.
  const ShapeBytes b = text_shape_to_binary(
      "shape ( points ( 1 comment ( x ) point ( 0 0 0 ) ) uv_points ( 1 uv_point ( 0 0 ) ) )");
  ASSERT_TRUE(b.ok);
  EXPECT_TRUE(b.body.starts_with(std::string("JINX0s1b______\r\n")));
  EXPECT_EQ(parse_binary_shape(b.body).error, "Shape table 7 uses an unsupported binary layout.");
}

TEST(ShapeText, IntegersAndUnicode) {
  struct Case {
    const char* token;
    int base;
    int64_t value;
  };
  // Fractions are cut towards zero, and text that is not wholly a number gives 0. The base decides
  // what 1e3 means: an exponent in decimal, giving 1000, but three digits in hexadecimal, giving
  // 483. FFFFFFFF stays positive because the result has 64 bits, and values too large for that
  // stop at INT64_MAX instead of wrapping.
  const std::vector<Case> cases = {
      {"12", 10, 12},
      {"-5", 10, -5},
      {"ff", 16, 255},
      {"FFFFFFFF", 16, 0xFFFFFFFF},
      {"1.9", 10, 1},
      {"-1.9", 10, -1},
      {"1e3", 10, 1000},
      {"1e3", 16, 0x1e3},
      {"abc", 10, 0},
      {"", 10, 0},
      {"-", 10, 0},
      {"12a", 10, 0},
      {"-9223372036854775808", 10, INT64_MIN},
      {"9223372036854775808", 10, INT64_MAX},
      {"1e300", 10, INT64_MAX},
      {"nan", 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_shape_integer(c.token, c.base), c.value) << c.token;

  EXPECT_EQ(utf8_to_utf16("A\xC3\xA9"), u"A\u00e9");
  // Code points above U+FFFF need two UTF-16 units, here D83D and DE00.
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(utf8_to_utf16("\x80x"), u"\u0080x") << "a stray continuation byte stands for itself";
  // The missing third byte counts as zero bits: 2 << 12 from E2 plus 2 << 6 from 82 gives 0x2080.
  EXPECT_EQ(utf8_to_utf16("\xE2\x82"), std::u16string(1, char16_t(0x2080))) << "cut at the end, no overrun";
}

TEST(ShapeText, DictionaryAndKnownNames) {
  const auto& d = shape_token_dictionary();
  // The exact size is pinned, so adding or removing a token means changing this number too.
  EXPECT_EQ(d.size(), 49u);
  EXPECT_EQ(d.at("named_shader").id, 129u);
  EXPECT_EQ(d.at("prim_state").layout, "xufuuuu");
  EXPECT_EQ(d.at("shape").layout, "");
  EXPECT_TRUE(is_known_shape_token("lod_control_header"));
  EXPECT_TRUE(is_known_shape_token("vertex"));
  // The lookup compares case as it stands; the upper-case SHAPE in the label test works because
  // the parser lowers names first.
  EXPECT_FALSE(is_known_shape_token("VERTEX")) << "callers pass lower-case names";
  EXPECT_FALSE(is_known_shape_token("bogus"));
}

}  // namespace
}  // namespace tarvelo::formats
