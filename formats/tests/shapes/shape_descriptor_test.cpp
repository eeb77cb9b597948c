/*
 * Follows an SD file from raw bytes to a shape descriptor. decode_sd_text turns UTF-16LE,
 * Windows-1251 or UTF-8 bytes into UTF-8, SdCursor splits that into tokens, and parse_sd_shape
 * looks for the shape node and reads its boxes, texture number and lights. load_sd_file runs the
 * path on a file from the virtual file system. Encoding faults and a missing or malformed shape
 * node are errors, whereas bad values inside the blocks fall back to defaults or are dropped.
 */
#include "tarvelo/formats/shapes/shape_descriptor.h"

#include "cabs/cab_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// Writes a byte order mark and then each unit with its low byte first. Units must fit in 16 bits,
// as higher bits are lost; characters beyond that are passed as two surrogates.
std::string utf16(std::initializer_list<unsigned> units) {
  std::string bytes = "\xFF\xFE";
  for (unsigned u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// The optional result separates a file that holds just the mark, which is valid empty text, from a
// failed decode.
TEST(SdText, DecodesUtf16AndChecksSurrogates) {
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
    std::string error;
  };
  // The explicit length 4 keeps the zero character, which would otherwise end the literal. The
  // pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. A
  // high surrogate must be followed at once by a low one, so D83D D83D DE00 fails although its
  // last two units would form a pair.
  const Case cases[] = {
      {"\xFF\xFE", "", ""},
      {utf16({'A', 0, 0x410}), std::string("A\0\xD0\x90", 4), ""},
      {utf16({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80", ""},
      {"\xFF\xFE\x41", std::nullopt, "UTF-16LE SD file has an odd byte count."},
      {utf16({'a', 0xD83D}), std::nullopt, "UTF-16LE SD file ends in a high surrogate."},
      {utf16({0xD83D, 'A'}), std::nullopt, "UTF-16LE SD file has an invalid surrogate pair."},
      {utf16({0xD83D, 0xD83D, 0xDE00}), std::nullopt, "UTF-16LE SD file has an invalid surrogate pair."},
      {utf16({'s', 'h', 0xDE00, 'a'}), std::nullopt, "UTF-16LE SD file has an unpaired low surrogate."},
      {utf16({0xD83D, 0xDE00, 0xDE00}), std::nullopt, "UTF-16LE SD file has an unpaired low surrogate."},
      {"\xEF\xBB\xBFshape", "\xEF\xBB\xBFshape", ""},  // no other mark is removed
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(decode_sd_text(c.bytes, &error), c.text) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(error, c.error);
  }
}

TEST(SdText, EightBitTextEndsUpUtf8) {
  // Windows-1251 bytes are converted; text that already is UTF-8 is kept.
  EXPECT_EQ(decode_sd_text("shape ( \xC0\x98 )", nullptr), "shape ( \xD0\x90\xC2\x98 )");
  EXPECT_EQ(decode_sd_text("shape ( \xD0\x90 )", nullptr), "shape ( \xD0\x90 )");
}

TEST(SdCursor, ReadsBracketsQuotesWordsAndSkipsComments) {
  // A quote inside a word is part of it, a quote at the start opens a token that may hold spaces,
  // and a quoted token without an end runs to the end of the text.
  SdCursor cursor{"  a\"b(c // shape\n\"q q\"(x)\"open"};
  std::vector<std::string> tokens;
  while (auto t = cursor.next_token()) tokens.push_back(*t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a\"b", "(", "c", "q q", "(", "x", ")", "open"}));
}

TEST(SdShape, FindsTheShapeNode) {
  struct Case {
    std::string text;
    std::string name;
    std::string error;
  };
  // The node name is matched whole and without regard to case, quoted or not. Text in comments
  // does not count, and a found node needs both the bracket and a name.
  const Case cases[] = {
      {"SIMISA@@\nSHAPE ( \"a b.s\" )", "a b.s", ""},
      {"\"shape\" ( x.s )", "x.s", ""},
      {"// shape ( no.s )\n\"the shape\" ( no.s ) Shape ( yes.s )", "yes.s", ""},
      {"shape ( )", "", "Malformed Shape(...) node in SD file."},
      {"shape (", "", "Malformed Shape(...) node in SD file."},
      {"shape x.s", "", "Malformed Shape(...) node in SD file."},
      {"", "", "SD file does not contain a Shape(...) node."},
      {"shapes ( x.s ) // shape ( y.s )", "", "SD file does not contain a Shape(...) node."},
  };
  for (const Case& c : cases) {
    const ShapeDescriptor sd = parse_sd_shape(c.text);
    EXPECT_EQ(sd.error, c.error) << c.text;
    EXPECT_EQ(sd.shape.has_value(), c.error.empty()) << c.text;
    if (sd.shape) {
      EXPECT_EQ(sd.shape->name, c.name);
    }
  }
}

TEST(SdShape, ReadsWalkBoxesFromComplexOrBoundingBox) {
  // Returns the boxes by value, because the descriptor they come from is a temporary.
  const auto boxes = [](const std::string& blocks) {
    return parse_sd_shape("shape ( s " + blocks + " )").shape->walk_boxes;
  };
  const auto bounding = boxes("ESD_Bounding_Box ( 1 2 3 -1 -2 -3 )");
  ASSERT_EQ(bounding.size(), 1u);
  // The two corners may come in either order; each axis is sorted separately into min and max.
  EXPECT_EQ(bounding[0].min, (std::array<float, 3>{-1, -2, -3}));
  EXPECT_EQ(bounding[0].max, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(bounding[0].frame_values, (std::array<float, 6>{}));
  EXPECT_TRUE(boxes("ESD_Bounding_Box ( 1 2 3 4 5 )").empty());
  // A complex block wins even when none of its boxes has all twelve values.
  EXPECT_TRUE(
      boxes("ESD_Complex ( ESD_Complex_Box ( 1 2 3 4 5 6 7 8 9 10 11 ) ) ESD_Bounding_Box ( 1 2 3 4 5 6 )")
          .empty());
  // The first six numbers are the frame values, and the corners follow as (7, 8, 9) and (1, x,
  // 10). The x reads as 0, giving min (1, 0, 9) and max (7, 8, 10). The block is found although it
  // sits inside another one.
  const auto complex =
      boxes("Outer ( ESD_Complex ( ESD_Complex_Box ( 1 2 3 4 5 6 7 8 9 1 x 10 ) Other ( ) ) )");
  ASSERT_EQ(complex.size(), 1u);
  EXPECT_EQ(complex[0].frame_values, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(complex[0].min, (std::array<float, 3>{1, 0, 9}));
  EXPECT_EQ(complex[0].max, (std::array<float, 3>{7, 8, 10}));
}

TEST(SdShape, ReadsAlternativeTextureAndLights) {
  const auto shape = [](const std::string& blocks) {
    return *parse_sd_shape("shape ( s " + blocks + " )").shape;
  };
  // Negative and unreadable numbers become 0, fractions are cut off, and the first of two blocks
  // wins.
  EXPECT_EQ(shape("ESD_Alternative_Texture ( -3 )").alternative_texture, 0u);
  EXPECT_EQ(shape("ESD_Alternative_Texture ( x )").alternative_texture, 0u);
  EXPECT_EQ(shape("ESD_Alternative_Texture ( 256.9 )").alternative_texture, 256u);
  EXPECT_EQ(shape("ESD_Alternative_Texture ( 1 ) ESD_Alternative_Texture ( 2 )").alternative_texture, 1u);

  const auto lights = shape(
                          "ESD_LightSources ( LightSource ( ) "
                          "LightSource ( colour ( ff00ff00 ) flags ( Off BLINK ) attenuation ( 1 2 3 ) "
                          "lightarray ( 3 4 5 6 ) position ( 1 2 x ) distance ( 12m ) ) "
                          "LightSource ( colour ( ) attenuation ( -1 2 3 ) lightarray ( 1.5 4 5 6 ) ) "
                          "LightSource ( attenuation ( 1 0 3 ) lightarray ( 2.7 1 ) ) "
                          "LightSource ( attenuation ( 1 2 ) ) NotALight ( ) )")
                          .light_sources;
  ASSERT_EQ(lights.size(), 5u);
  EXPECT_EQ(lights[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(lights[1].colour, 0xFF00FF00u);
  EXPECT_EQ(lights[1].flags, "off blink");
  EXPECT_EQ(lights[1].position, (std::array<float, 3>{1, 2, 0}));
  EXPECT_EQ(lights[1].distance, 0.0f) << "only whole numbers count";
  EXPECT_EQ((std::array<float, 3>{lights[1].attenuation_a, lights[1].attenuation_b, lights[1].attenuation_c}),
            (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(lights[1].light_array_count, 3);
  EXPECT_EQ(lights[1].light_array, (std::array<float, 3>{4, 5, 6}));
  // Light 2 has a negative attenuation value and light 3 a zero one. Either replaces all three
  // values with the defaults, not just the bad one.
  for (int i : {2, 3}) {
    EXPECT_EQ(lights[i].attenuation_a, 0.6f);
    EXPECT_EQ(lights[i].attenuation_b, 0.4f);
    EXPECT_EQ(lights[i].attenuation_c, 2.0f);
  }
  EXPECT_EQ(lights[2].colour, 0xFFFFFFFFu);
  // The first number is a count, cut to a whole number. 1.5 becomes 1, which is too few and drops
  // the array, while 2.7 becomes 2 and is kept, with values not given left at 0.
  EXPECT_EQ(lights[2].light_array_count, 0);
  EXPECT_EQ(lights[2].light_array, (std::array<float, 3>{}));
  EXPECT_EQ(lights[3].light_array_count, 2);
  EXPECT_EQ(lights[3].light_array, (std::array<float, 3>{1, 0, 0}));
  // Two attenuation values instead of three leave this at 0, not at the default 2.0 used above.
  EXPECT_EQ(lights[4].attenuation_c, 0.0f);
}

TEST(SdFile, Windows1251FileGivesUtf8Name) {
  core::Vfs vfs;
  testing::mount_cab_content(vfs);
  const ShapeDescriptor sd = load_sd_file(vfs, *core::VirtualPath::parse("trains/trainset/cab/CAB.SD"));
  ASSERT_EQ(sd.error, "");
  ASSERT_TRUE(sd.shape);
  EXPECT_EQ(sd.shape->name, "Кабина ВЛ.s");
  EXPECT_EQ(sd.shape->alternative_texture, 256u);
  ASSERT_EQ(sd.shape->walk_boxes.size(), 2u);
  EXPECT_EQ(sd.shape->walk_boxes[1].min, (std::array<float, 3>{-0.5f, 1.0f, -0.4f}));
  ASSERT_EQ(sd.shape->light_sources.size(), 1u);
  EXPECT_EQ(sd.shape->light_sources[0].colour, 0xFFFFC080u);
  EXPECT_EQ(sd.shape->light_sources[0].flags, "spot directional");

  const ShapeDescriptor wide = load_sd_file(vfs, *core::VirtualPath::parse("cab_utf16.sd"));
  ASSERT_TRUE(wide.shape) << wide.error;
  // Both encodings are turned into UTF-8 before parsing, so the names can be compared byte for
  // byte.
  EXPECT_EQ(wide.shape->name, sd.shape->name);
  EXPECT_EQ(wide.shape->walk_boxes.size(), 2u);

  const ShapeDescriptor missing = load_sd_file(vfs, *core::VirtualPath::parse("trains/none.sd"));
  EXPECT_FALSE(missing.shape);
  EXPECT_EQ(missing.error, "Not found: trains/none.sd");
}

TEST(SdFile, LoneSurrogateFailsTheWholeFile) {
  // The fixture's own UTF-16 text with one unit replaced by a lone low surrogate.
  std::string bytes = testing::read_fixture("cab/cab_utf16.sd");
  ASSERT_GT(bytes.size(), 2000u);
  // Units start at even offsets after the two-byte mark, so these two bytes replace exactly one
  // unit with 0xDC00.
  bytes[2000] = '\x00';
  bytes[2001] = '\xDC';
  std::string error;
  EXPECT_FALSE(decode_sd_text(bytes, &error));
  EXPECT_EQ(error, "UTF-16LE SD file has an unpaired low surrogate.");

  testing::TempTree tree;
  tree.write("broken.sd", bytes);
  core::Vfs vfs;
  vfs.mount_folder(tree.root(), core::MountOptions{});
  vfs.rebuild_index();
  const ShapeDescriptor sd = load_sd_file(vfs, *core::VirtualPath::parse("broken.sd"));
  EXPECT_FALSE(sd.shape);
  EXPECT_EQ(sd.error, "UTF-16LE SD file has an unpaired low surrogate.");
}

}  // namespace
}  // namespace tarvelo::formats
