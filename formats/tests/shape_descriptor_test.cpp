/*
 * Tests the reader of .sd shape descriptors, which takes a shape's name, walk boxes, alternative
 * texture and light sources from text. Bytes go through decode_sd_text(), which turns UTF-16LE
 * into UTF-8, then parse_sd_shape(), and load_sd_file() covers the whole way from the content file
 * system. Failures come back as an empty result with a message, and the decoding and parsing
 * messages are pinned word for word.
 */
#include "tarvelo/formats/shape_descriptor.h"

#include "route_content.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::formats {
namespace {

// Writes the byte order mark and then each unit with its low byte first, whatever the byte order
// of the machine.
std::string utf16(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

TEST(ShapeDescriptor, ReadsNameBoxesAndLightSources) {
  const auto sd = parse_sd_shape(
      "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\n"
      "shape ( Lamp.s\n"
      "  ESD_Alternative_Texture ( 256.9 )\n"
      "  ESD_Bounding_Box ( 1 2 3 -1 -2 -3 )\n"
      "  ESD_LightSources ( 2\n"
      "    LightSource ( Position ( 0 4.8 0 ) PointsTo ( 0 0.8 0 ) Colour ( ff00ff00 ) Flags ( Light_Sphere  night_auto )\n"
      "                  Attenuation ( 1 1 0.5 ) Radius ( 6 2 ) LightArray ( 3 1 2 3 ) )\n"
      "    LightSource ( Attenuation ( -1 1 7 ) LightArray ( 1 5 5 5 ) Position ( x 1 ) )\n"
      "  )\n"
      ")\n");
  ASSERT_TRUE(sd.shape) << sd.error;
  EXPECT_EQ(sd.shape->name, "Lamp.s");
  // The fraction is cut off, not rounded: 256.9 gives 256.
  EXPECT_EQ(sd.shape->alternative_texture, 256u);
  ASSERT_EQ(sd.shape->walk_boxes.size(), 1u);
  // The file gives the larger corner first, and the reader sorts each axis so that min never
  // exceeds max.
  EXPECT_EQ(sd.shape->walk_boxes[0].min, (std::array<float, 3>{-1, -2, -3}));
  EXPECT_EQ(sd.shape->walk_boxes[0].max, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(sd.shape->walk_boxes[0].frame_values, (std::array<float, 6>{}));
  ASSERT_EQ(sd.shape->light_sources.size(), 2u);
  const auto& a = sd.shape->light_sources[0];
  // Flags are lowered in case and joined by single spaces, so they can be compared as plain text.
  EXPECT_EQ(a.flags, "light_sphere night_auto");
  EXPECT_EQ(a.colour, 0xFF00FF00u);
  EXPECT_EQ(a.points_to, (std::array<float, 3>{0, 0.8f, 0}));
  EXPECT_FLOAT_EQ(a.attenuation_a, 1);
  EXPECT_FLOAT_EQ(a.attenuation_b, 1);
  EXPECT_FLOAT_EQ(a.attenuation_c, 0.5f);
  EXPECT_EQ(a.light_array_count, 3);
  const auto& b = sd.shape->light_sources[1];
  EXPECT_EQ(b.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(b.attenuation_a, 0.6f);  // a negative first value keeps the defaults
  EXPECT_FLOAT_EQ(b.attenuation_b, 0.4f);
  EXPECT_FLOAT_EQ(b.attenuation_c, 2.0f);
  // A leading 1 before three values gives a count of 0, while the first source's 3 before three
  // values is accepted.
  EXPECT_EQ(b.light_array_count, 0);
  // A word that is no number counts as 0 but still uses up its place, so the 1 lands in y. The
  // absent z is 0 too.
  EXPECT_EQ(b.position, (std::array<float, 3>{0, 1, 0}));
}

TEST(ShapeDescriptor, ShapeNodeRulesAndMessages) {
  // The node name matches in any case and may be quoted, but it must be the whole word: "a shape"
  // does not count. Text behind // is skipped, so the commented node is not found.
  const struct {
    std::string text;
    std::string name;   // empty: no shape
    std::string error;
  } cases[] = {
      {"shape ( )", "", "Malformed Shape(...) node in SD file."},
      {"Shape (", "", "Malformed Shape(...) node in SD file."},
      {"SHAPE ( \"a b.s\" )", "a b.s", ""},
      {"// shape ( hidden.s )\nnothing", "", "SD file does not contain a Shape(...) node."},
      {"\"shape\" ( quoted.s )", "quoted.s", ""},
      {"\"a shape\" ( no.s )", "", "SD file does not contain a Shape(...) node."},
  };
  for (const auto& c : cases) {
    const auto sd = parse_sd_shape(c.text);
    EXPECT_EQ(sd.shape ? sd.shape->name : "", c.name) << c.text;
    EXPECT_EQ(sd.error, c.error) << c.text;
  }
}

TEST(ShapeDescriptor, ComplexBoxesWinOverTheBoundingBox) {
  const auto few = parse_sd_shape(
      "shape ( a.s ESD_Complex ( 1 ESD_Complex_Box ( 1 2 3 4 5 6 7 8 9 10 11 ) ) ESD_Bounding_Box ( 0 0 0 1 1 1 ) "
      "ESD_Alternative_Texture ( -3 ) )");
  ASSERT_TRUE(few.shape);
  // The box has 11 of its 12 numbers and is dropped. The ESD_Complex block still rules out
  // ESD_Bounding_Box, so no box is left.
  EXPECT_TRUE(few.shape->walk_boxes.empty());
  EXPECT_EQ(few.shape->alternative_texture, 0u);
  const auto full = parse_sd_shape(
      "shape ( a.s ESD_Complex ( 1 ESD_Complex_Box ( 1 2 3 4 5 6 7 -8 9 -10 11 -12 ) ) ESD_Alternative_Texture ( x ) )");
  ASSERT_TRUE(full.shape);
  ASSERT_EQ(full.shape->walk_boxes.size(), 1u);
  EXPECT_EQ(full.shape->walk_boxes[0].frame_values, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  // The first six numbers are kept as they stand and the last six are two corners, 7 -8 9 and -10
  // 11 -12, sorted by axis: x runs from -10 to 7, y from -8 to 11 and z from -12 to 9.
  EXPECT_EQ(full.shape->walk_boxes[0].min, (std::array<float, 3>{-10, -8, -12}));
  EXPECT_EQ(full.shape->walk_boxes[0].max, (std::array<float, 3>{7, 11, 9}));
  EXPECT_EQ(full.shape->alternative_texture, 0u);
}

TEST(ShapeDescriptor, Utf16TextAndItsFaults) {
  std::string error;
  EXPECT_EQ(decode_sd_text(utf16(u"shape ( \u00e9.s )"), error), "shape ( \xC3\xA9.s )");
  // Strings with zero bytes need an explicit length, or they would end at the first zero. 00 D8 is
  // the high surrogate D800, at the end of the text or before a plain A, and 00 DC is the low
  // surrogate DC00 alone.
  const struct {
    std::string bytes;
    std::string error;
  } faults[] = {
      {"\xFF\xFE\x41", "UTF-16LE SD file has an odd byte count."},
      {std::string("\xFF\xFE\x00\xD8", 4), "UTF-16LE SD file ends in a high surrogate."},
      {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), "UTF-16LE SD file has an invalid surrogate pair."},
      {std::string("\xFF\xFE\x00\xDC", 4), "UTF-16LE SD file has an unpaired low surrogate."},
  };
  for (const auto& f : faults) {
    // Clearing first keeps the message of the previous case from passing for this one.
    error.clear();
    EXPECT_FALSE(decode_sd_text(f.bytes, error));
    EXPECT_EQ(error, f.error);
  }
  // A file holding just the mark decodes to text without content, so the fault is reported by the
  // parser, not the decoder.
  const auto only_mark = parse_sd_shape(*decode_sd_text("\xFF\xFE", error));
  EXPECT_EQ(only_mark.error, "SD file does not contain a Shape(...) node.");
}

TEST(ShapeDescriptor, LoadsThroughTheContentFileSystem) {
  const auto root = testing::scratch_root();
  // Storing the file as UTF-16 proves that loading decodes the bytes before it parses them.
  testing::write_file(root / "GLOBAL" / "SHAPES" / "post.sd", utf16(u"shape ( post.s ESD_Bounding_Box ( 0 0 0 1 2 3 ) )"));
  const auto vfs = testing::mount_root(root);
  const auto sd = load_sd_file(*vfs, testing::vpath("GLOBAL/SHAPES/post.sd"));
  ASSERT_TRUE(sd.shape) << sd.error;
  EXPECT_EQ(sd.shape->name, "post.s");
  const auto missing = load_sd_file(*vfs, testing::vpath("GLOBAL/SHAPES/none.sd"));
  EXPECT_FALSE(missing.shape);
  // Only the presence of a message is checked here, so its wording may change.
  EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace tarvelo::formats
