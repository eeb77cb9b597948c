// The lamps of a 3D cab: which words of their flags light them, their fade, the eight spot
// lights of a frame, a lamp aimed at itself and a DLL that switches fewer lamps than there are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/viewer/train/lights/cab_lamps.h"

namespace tarvelo::viewer {
namespace {

// A lit lamp needs a word such as "running" in its flags. The one fade time given here serves both
// ways, up and down, and 0 switches the lamp at once.
CabLamp lamp(const std::string& flags, float threshold = 0.0f, float fade = 0.0f) {
  CabLamp l;
  l.flags = flags;
  l.auto_when_world_lit = threshold;
  l.light_fade = {fade, 0.0f};
  l.colour = 0xFF8000u;
  l.position = {0.0f, 2.0f, 0.0f};
  l.points_to = {0.0f, 0.0f, 0.0f};
  l.radius = {1.0f, 0.0f};
  return l;
}

// Words naming only a shape light nothing, and case does not matter. With a threshold, night_auto
// goes by daylight alone: 0.5 at a threshold of 0.5 is on, 0.6 is off even with the night flag
// set. The word night_only lights nothing itself but holds "running" back by day.
TEST(CabLamps, TheFlagsWordsDecideByNightAndDaylight) {
  const struct {
    const char* flags;
    float threshold;
    bool night;
    float daylight;
    bool on;
  } cases[] = {
      {"", 0, true, 0.0f, false},
      {"light_cone", 0, true, 0.0f, false},
      {"running", 0, false, 1.0f, true},
      {"RUNNING light_sphere", 0, false, 1.0f, true},
      {"night_auto", 0, true, 1.0f, true},  // no threshold: the night flag alone
      {"night_auto", 0, false, 0.0f, false},
      {"night_auto", 0.5f, false, 0.5f, true},
      {"night_auto", 0.5f, true, 0.6f, false},
      {"running night_only", 0, true, 1.0f, true},
      {"running night_only", 0, false, 0.0f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cab_lamp_on(lamp(c.flags, c.threshold), c.night, c.daylight), c.on)
        << c.flags << " " << c.threshold << " " << c.night << " " << c.daylight;
}

TEST(CabLamps, AFadeOfTwoSecondsTakesFourHalfSecondFramesEachWay) {
  // Each frame moves the level by dt / fade = 0.5 / 2 = 0.25.
  const std::vector<CabLamp> lamps = {lamp("running", 0, 2.0f)};
  std::vector<float> levels;
  std::vector<LightParams> out;
  CabLampFrame frame;
  frame.dt = 0.5f;
  for (int i = 1; i <= 4; ++i) {
    step_cab_lamps(lamps, frame, glm::mat4(1.0f), levels, out);
    EXPECT_FLOAT_EQ(levels[0], 0.25f * float(i)) << i;
  }
  // At full level the light has the lamp's own colour: 0xFF8000 is 255, 128, 0, each divided by
  // 255.
  EXPECT_FLOAT_EQ(out.back().colour.r, 1.0f);
  EXPECT_FLOAT_EQ(out.back().colour.g, 128.0f / 255.0f);
  // A 0 in the DLL's list puts the lamp out although its flags still say "running".
  const std::vector<std::uint32_t> off = {0};
  frame.dll = &off;
  for (int i = 1; i <= 4; ++i) {
    // Emptied before each step, so that what is left after the loop can only come from the last
    // frame, where the level is 0.
    out.clear();
    step_cab_lamps(lamps, frame, glm::mat4(1.0f), levels, out);
    EXPECT_FLOAT_EQ(levels[0], 1.0f - 0.25f * float(i)) << i;
  }
  EXPECT_TRUE(out.empty());  // dark again
}

// The limit holds for the lights given out, not for the levels: all nine lamps move by 0.25 / 1,
// so the ninth keeps its fade while it has no light.
TEST(CabLamps, TheNinthLitLampFadesButGivesNoSpotLight) {
  const std::vector<CabLamp> lamps(9, lamp("running", 0, 1.0f));
  std::vector<float> levels;
  std::vector<LightParams> out;
  CabLampFrame frame;
  frame.dt = 0.25f;
  step_cab_lamps(lamps, frame, glm::mat4(1.0f), levels, out);
  EXPECT_EQ(out.size(), kMaxCabLamps);
  EXPECT_FLOAT_EQ(levels[8], 0.25f);
}

TEST(CabLamps, ALampAimedAtItselfPointsStraightDownAndIsPlacedByTheCab) {
  CabLamp l = lamp("running light_cone");
  // Position and target are now equal, so their difference has no length and gives no direction to
  // normalize; the light must still get a usable one.
  l.points_to = l.position;
  const glm::mat4 cab = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f));
  const LightParams p = cab_lamp_light(l, 1.0f, cab);
  EXPECT_LT(glm::distance(p.direction, glm::vec3(0.0f, -1.0f, 0.0f)), 1e-5f);
  EXPECT_FLOAT_EQ(p.size.z, 1.0f);  // the reach
  EXPECT_FLOAT_EQ(p.size.x, 1.0f);  // (radius / reach) squared for a cone
  EXPECT_FLOAT_EQ(p.kind, 4.0f);
  // The matrix leads from the world to the light, so the last column of its inverse is the light's
  // place: the cab's 10 along x added to the lamp's height of 2.
  EXPECT_LT(glm::distance(glm::vec3(glm::inverse(p.translation)[3]), glm::vec3(10.0f, 2.0f, 0.0f)), 1e-5f);
}

// Once there is a list, a lamp past its end counts as off and does not fall back on its flags,
// here "running" for all three. Unlit lamps add no light, so one is given out.
TEST(CabLamps, ADllListShorterThanTheLampsLeavesTheRestOff) {
  const std::vector<CabLamp> lamps(3, lamp("running"));
  const std::vector<std::uint32_t> dll = {1};
  std::vector<float> levels;
  std::vector<LightParams> out;
  CabLampFrame frame;
  frame.dll = &dll;
  step_cab_lamps(lamps, frame, glm::mat4(1.0f), levels, out);
  EXPECT_EQ(levels, (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace tarvelo::viewer
