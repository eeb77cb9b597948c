// A cab's screens composed from hand-made interiors: referenced screens, parents, precise frames,
// label layout, grids, blinks, colours and inputs from a DLL cab record that cannot be trusted.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"

namespace {

using tarvelo::formats::InteriorDetails;
using tarvelo::viewer::CabReadings;
using tarvelo::viewer::CabScreen;
using tarvelo::viewer::CabScreenArea;
using tarvelo::viewer::CabView;
using Control = InteriorDetails::Control;
using DllScreens = std::vector<tarvelo::dllhost::ScreenOutput>;

using Bytes = std::array<std::uint8_t, 4>;  // a vertex colour: R, G, B, A

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// One screen display (id 1) whose point (x, y) lies at (x, -y, 0).
InteriorDetails interior_with(std::vector<Control> elements) {
  InteriorDetails interior;
  InteriorDetails::Display d;
  d.id = 1;
  d.kind = 3;
  d.initial_state = 1;
  d.screen.has_screen = true;
  d.screen.top_left = {0, 0, 0};
  d.screen.top_right = {1, 0, 0};
  d.screen.bottom_right = {1, -1, 0};
  d.screen.controls = std::move(elements);
  interior.displays.push_back(std::move(d));
  return interior;
}

Control element(std::uint8_t type, std::array<float, 4> area = {0, 0, 1, 1}) {
  Control c;
  c.type = type;
  c.area = area;
  c.uv = {0, 0, 1, 1};
  c.textures = {"t.ace"};
  return c;
}

// Ten digits in one row of the texture, 0.1 wide and 0.2 high on the screen.
Control label(std::array<std::int16_t, 2> alignment = {0, 0}) {
  Control c = element(3);
  c.character_width = {0.1f, 0.1f};
  c.character_height = {0.2f, 1.0f};
  c.glyphs_per_row = 10;
  c.max_string_length = 16;
  c.alphabet = U"0123456789";
  c.alignment = alignment;
  return c;
}

tarvelo::dllhost::ScreenElement state(std::int32_t frame, float value, float blink = 0,
                                      std::array<float, 4> area = {0, 0, 1, 1}) {
  tarvelo::dllhost::ScreenElement e{};
  e.clssub_164 = std::bit_cast<std::uint32_t>(value);
  e.clssub_136 = std::bit_cast<std::uint32_t>(frame);
  std::memcpy(e.clssub_140 + 4, &blink, sizeof blink);
  std::memcpy(e.clssub_28, area.data(), sizeof area);
  return e;
}

struct Composed {
  std::vector<CabScreen> batches;
  std::vector<CabScreenArea> quads;
};

// The readings of a DLL that shows `dll` on its screens; none without a DLL.
std::optional<CabReadings> readings_of(const DllScreens* dll) {
  if (!dll) return std::nullopt;
  CabReadings readings;
  readings.screens = dll;
  return readings;
}

Composed compose(CabView::Screens& screens, const DllScreens* dll, float dt = 0.05f) {
  Composed out;
  const std::optional<CabReadings> readings = readings_of(dll);
  screens.compose(readings ? &*readings : nullptr, dt, out.batches, nullptr, &out.quads);
  return out;
}

// What a DLL shows on screen 1.
DllScreens record(std::vector<tarvelo::dllhost::ScreenElement> elements,
                  std::vector<std::u16string> texts = {}) {
  return {tarvelo::dllhost::ScreenOutput{1, std::move(elements), std::move(texts)}};
}

const auto kShape = *tarvelo::core::VirtualPath::parse("trains/loco/cab/cab.s");

TEST(CabScreens, AReferencingDisplayShowsTheReferencedElementsAtItsOwnCorners) {
  InteriorDetails interior = interior_with({element(0)});
  InteriorDetails::Display other = interior.displays[0];
  other.id = 2;
  other.screen.controls.clear();
  other.screen.reference_screen = 1;
  other.screen.top_left = {0, 0, 5};
  other.screen.top_right = {1, 0, 5};
  interior.displays.push_back(other);
  other.screen.reference_screen = 7;  // no such screen: no state
  interior.displays.push_back(other);
  CabView::Screens screens(interior, kShape);
  ASSERT_EQ(screens.screens.size(), 2u);
  EXPECT_EQ(screens.screens[1].source, &interior.displays[0].screen);
  EXPECT_EQ(screens.screens[0].elements[0].textures[0].text, "trains/loco/cab/t.ace");
  const Composed c = compose(screens, nullptr);
  ASSERT_EQ(c.batches.size(), 2u);
  EXPECT_EQ(c.batches[1].area, 1u);
  EXPECT_EQ(c.batches[1].vertices[0].position, glm::vec3(0, 0, 5));
}

TEST(CabScreens, AHiddenParentHidesItsChildAndMarksItsTextNotVisible) {
  Control child = label();
  child.parent_sub = 0;
  InteriorDetails interior = interior_with({element(0), child});
  CabView::Screens screens(interior, kShape);
  const auto r = record({state(-1, 0), state(0, 0)}, {u"", u"12"});
  const Composed c = compose(screens, &r);
  EXPECT_TRUE(c.batches.empty());
  ASSERT_EQ(screens.texts.size(), 1u);
  EXPECT_FALSE(screens.texts[0].visible);
  EXPECT_EQ(screens.texts[0].element, 1u);
}

TEST(CabScreens, APreciseElementBlendsTheAreasOfTwoFrames) {
  Control image = element(0);
  image.flags = 0x200;
  for (int k = 0; k < 4; ++k) {
    InteriorDetails::AnimationFrame f;
    f.flags = 1;
    f.area = {0.1f * float(k), 0, 0.1f * float(k) + 0.5f, 0.5f};
    image.frames.push_back(f);
  }
  InteriorDetails interior = interior_with({image});
  CabView::Screens screens(interior, kShape);
  const std::pair<float, float> cases[] = {{2.5f, 0.25f}, {2.0f, 0.2f}, {3.0f, 0.3f}, {3.5f, 0.3f}};
  for (const auto& [value, x0] : cases) {
    const auto r = record({state(0, value)});
    const Composed c = compose(screens, &r);
    ASSERT_EQ(c.batches.size(), 1u) << value;
    EXPECT_NEAR(c.batches[0].vertices[0].local.x, x0, 1e-5f) << value;
  }
}

TEST(CabScreens, LabelsLayTheirLinesOutByAlignment) {
  struct Case {
    std::array<std::int16_t, 2> alignment;
    std::u16string text;
    std::size_t glyph;
    float x, y;  // the glyph's top left corner
  };
  const Case cases[] = {
      // Centred both ways, the middle line's glyph has its middle at the rectangle's.
      {{1, 1}, u"1\n2\n3", 1, 0.45f, 0.4f}, {{0, 0}, u"1\r\n2", 1, 0.0f, 0.2f},  // one line break
      {{0, 0}, u"1\rx2", 1, 0.0f, 0.2f},  // the character after a carriage return is skipped
      {{2, 4}, u"12", 1, 0.9f, 0.8f},       {{0, 0}, u"1x2", 1, 0.2f, 0.0f},  // no glyph, but its place
  };
  for (const Case& k : cases) {
    InteriorDetails interior = interior_with({label(k.alignment)});
    CabView::Screens screens(interior, kShape);
    const auto r = record({state(0, 0)}, {k.text});
    const Composed c = compose(screens, &r);
    ASSERT_EQ(c.batches.size(), 1u);
    ASSERT_GE(c.batches[0].vertices.size(), 6 * (k.glyph + 1));
    const auto& v = c.batches[0].vertices[6 * k.glyph];
    EXPECT_NEAR(v.local.x, k.x, 1e-5f) << k.alignment[0] << " " << k.alignment[1];
    EXPECT_NEAR(v.local.y, k.y, 1e-5f) << k.alignment[0] << " " << k.alignment[1];
  }
}

TEST(CabScreens, TextsAreReadWithinTheirLimitAndLoneSurrogatesHaveNoGlyph) {
  const std::pair<std::u16string, std::array<std::uint64_t, 2>> cases[] = {
      {std::u16string(u"1") + char16_t(0xD800) + u"2", {3, 2}},
      {std::u16string(u"1") + char16_t(0xDC00), {2, 1}},
      {std::u16string(u"12\0"
                      "34",
                      5),
       {2, 2}},
      {u"0123456789012345678", {16, 16}},
  };
  for (const auto& [text, counts] : cases) {
    InteriorDetails interior = interior_with({label()});
    CabView::Screens screens(interior, kShape);
    const auto r = record({state(0, 0)}, {text});
    const Composed c = compose(screens, &r);
    ASSERT_EQ(screens.texts.size(), 1u);
    EXPECT_EQ(screens.texts[0].characters, counts[0]);
    EXPECT_EQ(screens.texts[0].glyphs, counts[1]);
    ASSERT_EQ(c.batches.size(), 1u);
    EXPECT_EQ(c.batches[0].vertices.size(), 6 * counts[1]);
  }
}

// Later frames take back the batches and texts of earlier ones without their old content; glyphs
// outside ASCII are found like those in it, and a character the alphabet holds twice is its first.
TEST(CabScreens, LaterFramesReuseBatchesAndTextsWithoutTheirOldContent) {
  Control digits = label();
  digits.alphabet = U"0123456789\u04160";
  InteriorDetails interior = interior_with({digits, element(0)});
  CabView::Screens screens(interior, kShape);
  std::vector<CabScreen> batches;
  const auto frame = [&](const DllScreens* r) {
    tarvelo::viewer::recycle_screen_batches(batches);
    const std::optional<CabReadings> readings = readings_of(r);
    screens.compose(readings ? &*readings : nullptr, 0.05f, batches, nullptr, nullptr);
  };
  const auto long_text = record({state(0, 0), state(0, 0)}, {u"0123456789", u""});
  frame(&long_text);
  ASSERT_EQ(batches.size(), 1u);  // the label and the image share their texture
  EXPECT_EQ(batches[0].vertices.size(), 6u * 11);

  const auto short_text = record({state(0, 0), state(0, 0)}, {u"\u04160", u""});
  frame(&short_text);
  ASSERT_EQ(screens.texts.size(), 1u);
  EXPECT_EQ(screens.texts[0].text, u"\u04160");
  EXPECT_EQ(screens.texts[0].glyphs, 2u);
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].vertices.size(), 6u * 3);
  EXPECT_FLOAT_EQ(batches[0].vertices[0].uv.y, 1.0f);  // glyph 10: the second row
  EXPECT_FLOAT_EQ(batches[0].vertices[6].uv.x, 0.0f);  // glyph 0, not 11
  EXPECT_FLOAT_EQ(batches[0].vertices[6].uv.y, 0.0f);

  frame(nullptr);
  EXPECT_TRUE(screens.texts.empty());
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].vertices.size(), 6u);
}

TEST(CabScreens, GridsDrawTheirSetBitsAndSkipWithoutRowsOrColumns) {
  Control grid = element(5);
  grid.grid_rows = {2, 2};
  grid.grid_columns = {2, 2};
  Control empty = grid;
  empty.grid_columns = {0, 2};
  InteriorDetails interior = interior_with({grid, empty});
  CabView::Screens screens(interior, kShape);
  const auto r = record({state(0b1001, 0), state(-1 >> 1, 0)});
  const Composed c = compose(screens, &r);
  ASSERT_EQ(c.batches.size(), 1u);
  ASSERT_EQ(c.batches[0].vertices.size(), 12u);
  EXPECT_NEAR(c.batches[0].vertices[6].local.x, 0.5f, 1e-6f);
  EXPECT_NEAR(c.batches[0].vertices[6].local.y, 0.5f, 1e-6f);
}

TEST(CabScreens, NumbersThatAreNotFiniteCountAsAbsent) {
  Control bar = element(4);
  bar.bar_style = 4;
  bar.value_range = {0, 100, 0, 0};
  InteriorDetails interior = interior_with({bar, element(0, {0.2f, 0.2f, 0.4f, 0.4f})});
  CabView::Screens screens(interior, kShape);
  const auto r = record({state(0, kNan, kNan, {kNan, 0, 1, 1}), state(0, 0, 0, {0, 0, 0, kNan})});
  const Composed c = compose(screens, &r);
  ASSERT_EQ(c.batches.size(), 1u);
  for (const auto& v : c.batches[0].vertices)
    EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.local.x));
  // The image kept its own area.
  EXPECT_NEAR(c.batches[0].vertices[6].local.x, 0.2f, 1e-6f);
}

TEST(CabScreens, BlinkColourAndBatchesSharedByTexture) {
  Control a = element(0), b = element(0), lit = element(0);
  a.flags = 0x100;
  a.subcolour = 0xFF112233;
  b.subfade = {0, 0.5f};
  lit.shader = 3;
  InteriorDetails interior = interior_with({a, b, lit});
  CabView::Screens screens(interior, kShape);
  Composed c = compose(screens, nullptr, 0.3f);
  ASSERT_EQ(c.batches.size(), 2u);  // the first two share one
  EXPECT_EQ(c.batches[0].vertices.size(), 12u);
  EXPECT_EQ(c.batches[0].vertices[0].colour, Bytes({0x11, 0x22, 0x33, 0xFF}));  // ABGR 0xFF332211
  EXPECT_EQ(c.batches[0].vertices[6].colour, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(c.batches[1].blended);
  c = compose(screens, nullptr, 0.3f);  // 0.6 s: the dark half
  EXPECT_EQ(c.batches[0].vertices.size(), 6u);
  c = compose(screens, nullptr, 0.5f);  // 1.1 s: lit again
  EXPECT_EQ(c.batches[0].vertices.size(), 12u);
}

// Only the 32 bits of the frame light cells, and the frame's sign bit hides the element as for
// any other type, so a grid of 40 cells shows at most cells 0 to 30.
TEST(CabScreens, AGridOfFortyCellsLightsOnlyCellsOfTheFramesBits) {
  Control grid = element(5);
  grid.grid_rows = {5, 5};
  grid.grid_columns = {8, 8};
  InteriorDetails interior = interior_with({grid});
  CabView::Screens screens(interior, kShape);
  auto r = record({state(0x7FFFFFFF, 0)});
  Composed c = compose(screens, &r);
  ASSERT_EQ(c.batches.size(), 1u);
  ASSERT_EQ(c.batches[0].vertices.size(), 6u * 31);
  // The last one is cell 30: row 3, column 6, on the screen and in the texture.
  const auto& v = c.batches[0].vertices[6 * 30];
  EXPECT_NEAR(v.local.x, 0.75f, 1e-6f);
  EXPECT_NEAR(v.local.y, 0.6f, 1e-6f);
  EXPECT_NEAR(v.uv.x, 0.75f, 1e-6f);
  EXPECT_NEAR(v.uv.y, 0.6f, 1e-6f);
  r = record({state(-1, 0)});
  c = compose(screens, &r);
  EXPECT_TRUE(c.batches.empty());
}

// Sectors over a quarter turn (values 0 to 100 sweep 0 to 90 degrees), drawn as a fan from the
// rectangle's middle, the last angle first.
TEST(CabScreens, SectorsSweepTheirAngleInStepsOfTheirGranularity) {
  const struct Case {
    const char* what;
    std::uint32_t fill;
    bool rect;
    float granularity;
    float value;
    std::size_t vertices;
    std::array<float, 2> first, last;  // the first and last points of the fan
  } cases[] = {
      // 23 degrees rounded up to 30: points at 30, 20, 10 and 0 degrees.
      {"startpos", 1, false, 10, 23, 9, {0.75f, 0.0669873f}, {0.5f, 0.0f}},
      {"startpos, rect", 1, true, 10, 23, 9, {0.833333f, 0.0f}, {0.5f, 0.0f}},
      // Without a granularity in steps of 5 degrees, the last one short: 23, 18, 13, 8, 3, 0.
      {"startpos, no granularity", 1, false, 0, 23, 15, {0.695366f, 0.0397476f}, {0.5f, 0.0f}},
      // Rounded down to 20, from the end: 90, 80 and 70 degrees.
      {"endpos", 2, false, 10, 23, 6, {1.0f, 0.5f}, {0.969846f, 0.328990f}},
      {"startpos at its lowest value", 1, false, 10, 0, 0, {}, {}},
      {"no fill", 0, false, 10, 23, 0, {}, {}},
  };
  for (const Case& k : cases) {
    Control sector = element(6);
    sector.value_range = {0, 90, 0, 90};
    sector.sector_fill = k.fill;
    sector.sector_rect = k.rect;
    sector.sector_granularity = k.granularity;
    InteriorDetails interior = interior_with({sector});
    CabView::Screens screens(interior, kShape);
    const auto r = record({state(0, k.value)});
    const Composed c = compose(screens, &r);
    if (k.vertices == 0) {
      EXPECT_TRUE(c.batches.empty()) << k.what;
      continue;
    }
    ASSERT_EQ(c.batches.size(), 1u) << k.what;
    const auto& v = c.batches[0].vertices;
    ASSERT_EQ(v.size(), k.vertices) << k.what;
    EXPECT_NEAR(v[0].local.x, 0.5f, 1e-5f) << k.what;
    EXPECT_NEAR(v[0].local.y, 0.5f, 1e-5f) << k.what;
    EXPECT_NEAR(v[1].local.x, k.first[0], 1e-5f) << k.what;
    EXPECT_NEAR(v[1].local.y, k.first[1], 1e-5f) << k.what;
    EXPECT_NEAR(v.back().local.x, k.last[0], 1e-5f) << k.what;
    EXPECT_NEAR(v.back().local.y, k.last[1], 1e-5f) << k.what;
  }
}

// A needle on a screen twice as wide as it is high turns about its pivot in metres, not in
// screen fractions: value 0 lays it flat to the left, 50 halfway, 100 upright.
TEST(CabScreens, ArrowsTurnAboutTheirPivotByTheirValue) {
  Control needle = element(1, {0.45f, 0, 0.55f, 0.5f});
  needle.center = {0.5f, 0.5f};
  needle.value_range = {0, 100, 100, 90};
  Control smoothed = needle;
  smoothed.anim_time = 1;
  InteriorDetails interior = interior_with({needle, smoothed});
  interior.displays[0].screen.top_right = {2, 0, 0};
  interior.displays[0].screen.bottom_right = {2, -1, 0};
  const struct {
    float value;
    float x, y;  // the needle's top left corner
  } cases[] = {{100, 0.45f, 0}, {50, 0.287868f, 0.217157f}, {0, 0.25f, 0.6f}, {-50, 0.25f, 0.6f}};
  for (const auto& k : cases) {
    CabView::Screens screens(interior, kShape);
    const auto r = record({state(0, k.value, 0, needle.area), state(-1, 0)});
    const Composed c = compose(screens, &r);
    ASSERT_EQ(c.batches.size(), 1u);
    const auto& v = c.batches[0].vertices.at(0);
    EXPECT_NEAR(v.local.x, k.x, 1e-5f) << k.value;
    EXPECT_NEAR(v.local.y, k.y, 1e-5f) << k.value;
    EXPECT_NEAR(v.position.x, 2 * k.x, 1e-5f) << k.value;
    EXPECT_NEAR(v.position.y, -k.y, 1e-5f) << k.value;
  }
  // With an animtime of 1 s the shown value moves at most 0.05 s × 90 a frame: from 0 to 4.5.
  CabView::Screens screens(interior, kShape);
  const auto r = record({state(0, 4.5f, 0, needle.area), state(0, 100, 0, needle.area)});
  const Composed c = compose(screens, &r);
  ASSERT_EQ(c.batches.size(), 1u);
  ASSERT_EQ(c.batches[0].vertices.size(), 12u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(c.batches[0].vertices[6 + i].local.x, c.batches[0].vertices[i].local.x, 1e-5f) << i;
    EXPECT_NEAR(c.batches[0].vertices[6 + i].local.y, c.batches[0].vertices[i].local.y, 1e-5f) << i;
  }
}

// A display's fade blinks its whole screen through the cab view's timers: 0.5 s shown, 0.5 s not;
// a display without one stays.
TEST(CabScreens, ADisplayFadeShowsAndHidesItsScreenEachHalfPeriod) {
  CabView cab;
  cab.interior = interior_with({element(0)});
  InteriorDetails::Display steady = cab.interior.displays[0];
  steady.id = 2;
  cab.interior.displays[0].display_fade = {0, 0.5f};
  cab.interior.displays.push_back(steady);
  cab.screens = std::make_unique<CabView::Screens>(cab.interior, kShape);
  const struct {
    float time;
    std::size_t quads;
  } steps[] = {{0.25f, 2}, {0.5f, 2}, {0.75f, 1}, {1.0f, 1}, {1.25f, 2}, {1.5f, 2}, {1.75f, 1}};
  float time = 0;
  for (const auto& step : steps) {
    cab.advance_display_blink(step.time - time);
    time = step.time;
    std::vector<CabScreen> batches;
    std::vector<CabScreenArea> quads;
    cab.collect_draw_items(nullptr, 0.25f, batches, quads);
    ASSERT_EQ(quads.size(), step.quads) << step.time;
    EXPECT_EQ(batches.size(), step.quads) << step.time;
    // The steady display's screen sits at its own corners.
    EXPECT_EQ(batches.back().area, std::uint32_t(step.quads - 1)) << step.time;
  }
}

}  // namespace
