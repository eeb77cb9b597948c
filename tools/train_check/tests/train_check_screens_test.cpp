// The cab screens' pictures: the rasteriser over hand-made rectangles and triangles, the files
// of a hand-made interior, and the demo cab's screen as the drive test writes it.
#include "dll_demo_runs.h"
#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/tools/cab_screens_ppm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace tarvelo::tools {
namespace {

// 0.2 m across (+x) and 0.15 m down (-y) in the plane z = 0.
const ScreenRectangle kScreen{{0, 0, 0}, {0.2f, 0, 0}, {0.2f, -0.15f, 0}};

renderer::ScreenVertex vertex(float x, float y, float z, float u, float v) {
  renderer::ScreenVertex out;
  out.position = {x, y, z};
  out.uv = {u, v};
  return out;
}

// Two triangles over the whole screen at height z, every vertex with the same texture point.
std::vector<renderer::ScreenVertex> cover(float z, float u, float v) {
  // The two triangles share the diagonal from the top left corner to the bottom right. With one
  // texture point on all six vertices, every covered pixel samples the same texel, so a test can
  // expect a single colour without working out any interpolation.
  return {vertex(0, 0, z, u, v), vertex(0.2f, 0, z, u, v),      vertex(0.2f, -0.15f, z, u, v),
          vertex(0, 0, z, u, v), vertex(0.2f, -0.15f, z, u, v), vertex(0, -0.15f, z, u, v)};
}

// A failed expectation does not stop the caller: it gets an empty image with the failure already
// recorded, since a fatal assertion cannot be used in a function that returns a value.
CabScreenImage blank() {
  bool too_large = false;
  auto image = blank_screen_image(kScreen, too_large);
  EXPECT_TRUE(image);
  return image ? *image : CabScreenImage{};
}

std::array<float, 3> pixel(const CabScreenImage& image, uint32_t x, uint32_t y) {
  // Rows follow one another with three floats a pixel, so pixel (1, 2) of a 204 wide image starts
  // at (2 * 204 + 1) * 3 = 1227. There is no bounds check; x and y must lie inside the image.
  const float* p = image.values.data() + (size_t(y) * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

// In a file this becomes 0.08 * 255 = 20.4, stored as 20, which is the byte 0x14 that the uniform
// screen test looks for.
constexpr std::array<float, 3> kBackground{0.08f, 0.08f, 0.08f};

// 2 x 2: red, blue with alpha 0 / green, white.
const std::uint8_t kTexels[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 255, 255, 255, 255};
// Texel centres are at 0.25 and 0.75, with v growing downwards: (0.25, 0.25) is red, (0.75, 0.25)
// blue, (0.25, 0.75) green and (0.75, 0.75) white.
const ScreenTexel kTexture{2, 2, kTexels};

TEST(TrainCheckScreens, PictureSizesFollowTheCorners) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ScreenRectangle screen;
    uint32_t width, height;  // 0: no picture
    bool too_large;
  };
  // Corners come as top left, top right, bottom right. A side gets 1024 pixels a metre, rounded
  // down, and at least 64: 0.2 m gives 204, 0.15 m gives 153, and 0.05 m would give 51 and is
  // raised to 64. Coinciding top corners give no picture without counting as too large, while 9 m
  // (9216 pixels) and a NaN corner both do count.
  const std::vector<Case> cases = {
      {kScreen, 204, 153, false},
      {{{0, 0, 0}, {0.05f, 0, 0}, {0.05f, 0.05f, 0}}, 64, 64, false},
      {{{1, 2, 3}, {1, 2, 3}, {1, 2.1f, 3}}, 0, 0, false},
      {{{0, 0, 0}, {9, 0, 0}, {9, 0.1f, 0}}, 0, 0, true},
      {{{0, 0, 0}, {0.2f, nan, 0}, {0.2f, 0.1f, 0}}, 0, 0, true},
  };
  for (const Case& c : cases) {
    bool too_large = false;
    const auto image = blank_screen_image(c.screen, too_large);
    EXPECT_EQ(too_large, c.too_large) << c.width;
    ASSERT_EQ(bool(image), c.width != 0) << c.width;
    if (!image) continue;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
  }
}

TEST(TrainCheckScreens, AnEmptyScreenIsUniform) {
  test_support::TempDir dir("tc-screens");
  const std::string path = (dir.path() / "empty.ppm").string();
  ASSERT_TRUE(write_ppm(blank(), path));
  const std::string bytes = test_support::read_file(path);
  const std::string head = "P6\n204 153\n255\n";
  // The size has to be checked first: the search below would also find nothing wrong in a file
  // that ended after its header.
  ASSERT_EQ(bytes.size(), head.size() + 204 * 153 * 3);
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  EXPECT_EQ(bytes.find_first_not_of('\x14', head.size()), std::string::npos);
  // The folder "no" was never made, and writing reports that by returning false instead of
  // creating it.
  EXPECT_FALSE(write_ppm(blank(), (dir.path() / "no" / "x.ppm").string()));
}

TEST(TrainCheckScreens, OnlyTrianglesInThePlaneAreDrawn) {
  struct Case {
    float z;
    float nan_at;  // a vertex coordinate made NaN when not 0
    bool drawn;
  };
  // Triangles 3 mm off the plane on either side are dropped and one 1 mm off is kept, so the
  // tolerance lies somewhere between; the test does not pin it down further.
  for (const Case& c :
       std::vector<Case>{{0.003f, 0, false}, {-0.003f, 0, false}, {0.001f, 0, true}, {0.0f, 1, false}}) {
    CabScreenImage image = blank();
    auto vertices = cover(c.z, 0.25f, 0.25f);
    // Only whether nan_at is zero matters. When it is not, the x of every vertex becomes NaN, and
    // the triangles must leave the background untouched.
    if (c.nan_at != 0)
      for (auto& v : vertices) v.position.x = std::numeric_limits<float>::quiet_NaN();
    draw_screen_triangles(image, kScreen, vertices, kTexture, false);
    const std::array<float, 3> red{1, 0, 0};
    // The first and last pixels of the 204 x 153 image show that the cover reaches both corners;
    // (100, 70) lies off the shared diagonal.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {203u, 152u}, {100u, 70u}})
      EXPECT_EQ(pixel(image, x, y), c.drawn ? red : kBackground) << c.z << " " << x << "," << y;
  }
}

TEST(TrainCheckScreens, AlphaBlendsOnlyWithTheFlagAndTexelsClampAtTheEdges) {
  struct Case {
    float u, v;
    bool blended;
    std::array<float, 3> colour;
  };
  // The last three cases tell clamping from repeating: a repeated texture would bring each of
  // these points to (0, 0) and give red, where clamping gives green, blue and white.
  const std::vector<Case> cases = {
      {0.75f, 0.25f, true, kBackground},  // alpha 0: the pixel stays
      {0.75f, 0.25f, false, {0, 0, 1}},   // no flag: the texel replaces it
      {0.25f, 0.25f, true, {1, 0, 0}},    // alpha 255 with the flag
      {-3.0f, 7.0f, false, {0, 1, 0}},    // left column, bottom row
      {5.0f, -2.0f, false, {0, 0, 1}},    // right column, top row
      {1.0f, 1.0f, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    CabScreenImage image = blank();
    draw_screen_triangles(image, kScreen, cover(0, c.u, c.v), kTexture, c.blended);
    EXPECT_EQ(pixel(image, 50, 50), c.colour) << c.u << "," << c.v << " " << c.blended;
  }
  // Later triangles go over earlier ones.
  CabScreenImage image = blank();
  // Both covers lie at the same height, so only the order of the calls can decide the colour: red
  // first, then green over it.
  draw_screen_triangles(image, kScreen, cover(0, 0.25f, 0.25f), kTexture, false);
  draw_screen_triangles(image, kScreen, cover(0, 0.25f, 0.75f), kTexture, false);
  EXPECT_EQ(pixel(image, 10, 10), (std::array<float, 3>{0, 1, 0}));
}

TEST(TrainCheckScreens, EachScreenOfTheInteriorWritesItsFile) {
  test_support::TempDir dir("tc-screens");
  core::Vfs vfs;
  formats::WagonDefinition engine;
  engine.engine.emplace();
  engine.engine->cabin = "CAB/cab.s";
  // The unit holds a pointer to the engine definition, which must therefore outlive it.
  const trainplugin::LegacyConsist::UnitInfo unit{&engine,
                                                  *core::VirtualPath::parse("TRAINS/TRAINSET/X/x.eng"), 1, 1};
  formats::InteriorDetails interior;
  // The top left corner keeps its default, so only the width varies between screens; the height is
  // always 0.1 m, or 102 pixels.
  const auto screen = [&](std::int32_t id, std::string name, float width) {
    formats::InteriorDetails::Display d;
    d.id = id;
    d.name = std::move(name);
    d.kind = 3;
    d.screen.has_screen = true;
    d.screen.top_right = {width, 0, 0};
    d.screen.bottom_right = {width, 0.1f, 0};
    interior.displays.push_back(d);
  };
  // Files are named by id alone, so these two share screen_12.ppm and the second overwrites the
  // first. The 102 x 102 header checked below proves it, as the first screen would be 204 wide.
  screen(12, "FIRST", 0.2f);
  screen(12, "SECOND", 0.1f);
  screen(4, "HUGE", 100.0f);
  interior.displays.push_back({});  // not a screen
  const std::string folder = dir.path().string();
  std::ostringstream out;
  write_cab_screens(vfs, unit, &interior, dllhost::UnitOutput{}, folder, out);
  EXPECT_EQ(out.str(), "screen 12 (FIRST): " + folder + "/screen_12.ppm\nscreen 12 (SECOND): " + folder +
                           "/screen_12.ppm\nscreen 4 (HUGE): too large\n");
  EXPECT_TRUE(test_support::read_file(dir.path() / "screen_12.ppm").starts_with("P6\n102 102\n255\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "screen_4.ppm"));

  // One stream collects both calls, so a line from either fails the test: the first has no
  // interior, the second a wagon definition without an engine part.
  std::ostringstream none;
  write_cab_screens(vfs, unit, nullptr, dllhost::UnitOutput{}, folder, none);
  formats::WagonDefinition wagon;
  write_cab_screens(vfs, trainplugin::LegacyConsist::UnitInfo{&wagon, unit.file, 1, 1}, &interior,
                    dllhost::UnitOutput{}, folder, none);
  EXPECT_EQ(none.str(), "");
}

TEST(TrainCheckScreensProgram, TheDemoCabsScreenShowsItsImage) {
  const std::string root = testing::drive_copy("screens", true).string();
  const std::string folder = (testing::dll_demo().folder() / "pictures").string();
  // The folder is made beforehand because the program does not create it, as the last run in this
  // test shows.
  std::filesystem::create_directories(folder);
  const testing::CheckRun r = testing::run_check(
      {root, "--dll", "DemoLoco", "DemoLoco", "--seconds", "0", "--screens-image", folder});
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  const std::vector<std::string> all = testing::lines(r.out);
  // This must be fatal, since the next line indexes the last line but one.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "screen 3 (SCREEN1): " + folder + "/screen_3.ppm");
  EXPECT_EQ(all.back(), "ok");

  // The demo's corners: (-0.45 2.55) to (-0.15 2.55) across, down to 2.35.
  const float w = -0.15f - -0.45f, h = 2.55f - 2.35f;
  // The 0.3 m width gives 307 pixels and the 0.2 m height 204, both above the minimum of 64.
  const uint32_t width = std::max<uint32_t>(64, uint32_t(double(w) * 1024)),
                 height = std::max<uint32_t>(64, uint32_t(double(h) * 1024));
  const std::string bytes = test_support::read_file(folder + "/screen_3.ppm");
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  ASSERT_TRUE(bytes.starts_with(head));
  ASSERT_EQ(bytes.size(), head.size() + size_t(width) * height * 3);
  // Counts pixels of exactly full red and green with no blue, stepping three bytes at a time from
  // the end of the header. At 307 x 204 the 0.5 percent limit is 313.14, so 314 such pixels are
  // enough.
  size_t yellow = 0;
  for (size_t i = head.size(); i + 2 < bytes.size(); i += 3)
    yellow += bytes[i] == '\xFF' && bytes[i + 1] == '\xFF' && bytes[i + 2] == '\0';
  EXPECT_GE(double(yellow), 0.005 * width * height);

  // With a folder that does not exist the run still prints the screen's line and "ok" and exits
  // with 0, but leaves neither file nor folder behind.
  const std::string missing = folder + "/not/there";
  const testing::CheckRun m = testing::run_check(
      {root, "--dll", "DemoLoco", "DemoLoco", "--seconds", "0", "--screens-image", missing});
  EXPECT_EQ(m.code, 0);
  EXPECT_NE(m.out.find("screen 3 (SCREEN1): " + missing + "/screen_3.ppm\nok\n"), std::string::npos) << m.out;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tarvelo::tools
