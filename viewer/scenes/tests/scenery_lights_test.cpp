// Scenery lamps: when they are on, how they fade, how far they reach and how rows enter the rings.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/scenes/effects/scenery_lights.h"

namespace {

using namespace tarvelo::viewer;
using tarvelo::renderer::LightRings;

// Every plane has a zero normal and an offset of 1, so the signed distance of any point is 1 and
// nothing falls outside. Whatever a test finds missing was cut by something other than the
// frustum.
tarvelo::renderer::FrustumPlanes everything() {
  tarvelo::renderer::FrustumPlanes planes;
  planes.fill(glm::vec4(0, 0, 0, 1));
  return planes;
}

// A lamp 5 m up that aims straight down at its model's origin. A row steps 2 m along x, so five
// elements stand at x = 0, 2, 4, 6 and 8. The fade time is in milliseconds.
ShapeLight lamp(const char* flags, float fade_ms = 0, std::int32_t row = 0) {
  ShapeLight light;
  light.position = {0, 5, 0};
  light.points_to = {0, 0, 0};
  light.radius = {1, 0};
  light.flags = flags;
  light.light_fade = fade_ms;
  light.light_array_count = row;
  light.light_array = {2, 0, 0};
  return light;
}

// Every object points at this struct's own light list, so a test can edit a lamp between steps and
// the next step sees it. A copied or moved World would still point into the old one; build it
// where it is used. The copies stand 10 m apart along x, all at z = 20, and differ in their keys.
struct World {
  std::vector<ShapeLight> lights;
  std::vector<SceneryObject> objects;
  SceneryLightFrame frame;
  LightRings rings;
  SceneryLights pass;

  explicit World(std::vector<ShapeLight> l, int copies = 1) : lights(std::move(l)) {
    for (int i = 0; i < copies; ++i)
      objects.push_back({{0, 0, i + 1},
                         &lights,
                         {0, 0, 0, 3},
                         glm::translate(glm::mat4(1), glm::vec3(10 * i, 0, 20)),
                         std::uint32_t(i + 4)});
    frame.frustum = everything();
    // In seconds, while lamp fades are in milliseconds: 16 ms of a 500 ms fade moves the level by
    // 0.032 per step, the figure that the tests below expect.
    frame.frame_time = 0.016f;
  }
  // The result does not count ring entries: a row of five elements returns 1 even when it fills
  // five of them.
  std::uint64_t step() { return pass.update(frame, objects, rings); }
};

// With a threshold set, an automatic lamp compares it with the world's light level, equality
// included, and ignores the night flag: 0.3 is on by day and 0.31 is off at night. With a
// threshold of 0 the night flag decides instead. A name that says nothing about switching, such as
// a cone alone, leaves the lamp off.
TEST(SceneryLights, NamesSayWhenALampIsOn) {
  ShapeLight auto_lamp = lamp("night_auto");
  auto_lamp.auto_when_world_lit = 0.3f;
  EXPECT_TRUE(scenery_light_on(auto_lamp, 0.3f, false));
  EXPECT_FALSE(scenery_light_on(auto_lamp, 0.31f, true));
  auto_lamp.auto_when_world_lit = 0;
  EXPECT_TRUE(scenery_light_on(auto_lamp, 1.0f, true));
  EXPECT_FALSE(scenery_light_on(auto_lamp, 0.0f, false));
  EXPECT_TRUE(scenery_light_on(lamp("running"), 1.0f, false));
  EXPECT_FALSE(scenery_light_on(lamp("running night_only"), 1.0f, false));
  EXPECT_TRUE(scenery_light_on(lamp("running night_only"), 1.0f, true));
  EXPECT_FALSE(scenery_light_on(lamp("light_cone"), 0.0f, true));
}

TEST(SceneryLights, AFadeTakesItsTimeBothWaysAndTurnsBackFromWhereItIs) {
  LightFade fade;
  int frames = 0;
  // 500 / 16 is 31.25, so after 31 steps the level is 0.992 and the 32nd is clamped to exactly 1.
  // The cap of 100 keeps a fade that never finishes from hanging the test.
  while (!(fade.bits & LightFade::fully_on) && frames < 100) {
    step_light_fade(fade, true, 500.0f, 16.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(fade.level, 1.0f);
  EXPECT_EQ(fade.bits, LightFade::fully_on);

  for (int i = 0; i < 10; ++i) step_light_fade(fade, false, 500.0f, 16.0f);
  EXPECT_TRUE(light_fade_active(fade));
  const float halfway = fade.level;
  EXPECT_NEAR(halfway, 1.0f - 10 * 0.032f, 1e-5f);
  // Ten steps down from 1 leave 0.68, and one step up gives 0.712. Turning round neither restarts
  // from 0 nor jumps to full.
  step_light_fade(fade, true, 500.0f, 16.0f);
  EXPECT_NEAR(fade.level, halfway + 0.032f, 1e-5f);
  EXPECT_EQ(fade.bits, LightFade::fading_in);

  // A fade time of 0 has no steps to divide into: the level reaches its end in one call, in both
  // directions.
  LightFade instant;
  step_light_fade(instant, true, 0.0f, 16.0f);
  EXPECT_EQ(instant.level, 1.0f);
  step_light_fade(instant, false, 0.0f, 16.0f);
  EXPECT_EQ(instant.level, 0.0f);
}

TEST(SceneryLights, ALampStaysInTheRingsUntilItHasFadedOut) {
  World world({lamp("running", 500.0f)});
  EXPECT_EQ(world.step(), 1u);
  EXPECT_EQ(world.rings.lights.size(), 1u);
  EXPECT_EQ(world.rings.lights[0].light.diffuse.r, 0.032f);
  // The first step already reached 0.032, so 31 more would do; the surplus shows that the level
  // stays at 1.
  for (int i = 0; i < 40; ++i) world.step();
  EXPECT_EQ(world.rings.lights[0].light.diffuse.r, 1.0f);

  world.lights[0].flags = "";  // switched off
  int frames = 0;
  while (world.step() == 1u) ++frames;
  // A lamp switched off still counts while its level is above 0. After 31 steps 0.008 is left, and
  // those are the steps counted here.
  EXPECT_EQ(frames, 31);  // the 32nd frame reaches 0 and leaves
  EXPECT_TRUE(world.rings.lights.empty());
}

// The three objects share a single lamp description, so the level cannot live there. It is kept by
// the pass under each object's key, with one entry per lamp.
TEST(SceneryLights, EachObjectFadesOnItsOwn) {
  World world({lamp("running", 500.0f)}, 3);
  world.step();
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ((*world.pass.fades({0, 0, k}))[0].level, 0.032f);
}

// At a level of 0.032 the classic path multiplies red and alpha by the level, green by its square,
// about 0.001, and leaves blue at full. The experimental path multiplies all four channels by the
// level once.
TEST(SceneryLights, TheClassicFadeKeepsBlueAndTheExperimentalScalesAll) {
  World world({lamp("running", 500.0f)});
  world.step();
  const glm::vec4 classic = world.rings.lights[0].light.diffuse;
  EXPECT_FLOAT_EQ(classic.r, 0.032f);
  EXPECT_FLOAT_EQ(classic.g, 0.032f * 0.032f);
  EXPECT_FLOAT_EQ(classic.b, 1.0f);
  EXPECT_FLOAT_EQ(classic.a, 0.032f);

  World experimental({lamp("running", 500.0f)});
  experimental.frame.experimental = true;
  experimental.step();
  EXPECT_EQ(experimental.rings.lights[0].light.diffuse, glm::vec4(0.032f));
}

// Either of the two radii can set the reach: {1, 0} gives 1.1, and {0, 3} with both attenuations
// at 1 gives 6.3. The 500 ms fade time would swamp both figures if it entered the sum.
TEST(SceneryLights, TheRadiusOfALampIgnoresItsFadeTime) {
  const ShapeLight slow = lamp("running", 500.0f);
  EXPECT_FLOAT_EQ(lamp_radius(slow), 1.1f);
  ShapeLight wide = slow;
  wide.radius = {0, 3};
  wide.attenuation_a = 1.0f;
  wide.attenuation_b = 1.0f;
  EXPECT_FLOAT_EQ(lamp_radius(wide), 3.0f * 2.1f);
}

TEST(SceneryLights, ARowIsOneEntryClassicAndOnePerElementExperimental) {
  World classic({lamp("running", 0.0f, 5)});
  EXPECT_EQ(classic.step(), 1u);
  ASSERT_EQ(classic.rings.lights.size(), 1u);
  EXPECT_EQ(classic.rings.lights[0].light.array_count, 5u);
  EXPECT_EQ(classic.rings.lights[0].position, glm::vec3(4, 5, 20));  // the row's middle
  EXPECT_FLOAT_EQ(classic.rings.lights[0].light.array_step.w, 4.0f);

  World experimental({lamp("running", 0.0f, 5)});
  experimental.frame.experimental = true;
  EXPECT_EQ(experimental.step(), 1u);
  EXPECT_EQ(experimental.rings.lights.size(), 5u);
  // An element beyond the lamp's own distance stays out.
  experimental.lights[0].distance = 20.5f;
  // From this eye the elements are 20, 20.10, 20.40, 20.88 and 21.54 m away, so a limit of 20.5 m
  // keeps the first three. The limit is applied per element here, not to the row as a whole.
  experimental.frame.eye = glm::vec3(0, 5, 0);
  experimental.step();
  EXPECT_EQ(experimental.rings.lights.size(), 3u);
}

TEST(SceneryLights, DistancesCutObjectsAndLamps) {
  World world({lamp("running")});
  world.frame.view_distance = 15.0f;
  EXPECT_EQ(world.step(), 0u);
  world.frame.view_distance = 1000.0f;
  world.lights[0].distance = 10.0f;
  EXPECT_EQ(world.step(), 0u);
  // A lamp distance of 0 means that the lamp has no limit of its own, not that it is never seen.
  world.lights[0].distance = 0.0f;
  EXPECT_EQ(world.step(), 1u);
  EXPECT_EQ(world.rings.lights[0].light.kind, 3.0f);
}

TEST(SceneryLights, TheLightRangeAndHeadlightReachCountOnTheExperimentalPathOnly) {
  World world({lamp("running")});  // 20 m away, bounds radius 3
  world.frame.light_range = 15.0f;
  EXPECT_EQ(world.step(), 1u);  // classic: the view distance cuts
  world.frame.experimental = true;
  EXPECT_EQ(world.step(), 0u);  // 17 m from its bounds
  world.frame.light_range = 20.0f;
  EXPECT_EQ(world.step(), 1u);

  // The frame keeps a pointer to this list, so it has to outlive every step that reads it.
  const std::vector<LightParams> headlights(1, [] {
    LightParams light;
    light.size.z = 10.0f;
    return light;
  }());
  // With no lamps in the scenery, the one ring entry must be the headlight. Its radius is its
  // length of 10 m on the classic path, and that length times the reach of 2 on the experimental
  // one.
  World trains({});
  trains.frame.train_lights = &headlights;
  trains.frame.headlight_reach = 2.0f;
  trains.step();
  ASSERT_EQ(trains.rings.lights.size(), 1u);
  EXPECT_FLOAT_EQ(trains.rings.lights[0].radius, 10.0f);
  trains.frame.experimental = true;
  trains.step();
  EXPECT_FLOAT_EQ(trains.rings.lights[0].radius, 20.0f);
}

// The aim lies 5 m straight below the lamp, which gives the direction and the length. The two
// radii are stored relative to that length: 2 / 5 = 0.4 and 4 / 5 = 0.8. The identity matrix makes
// model and world space the same, so the numbers can be read off directly.
TEST(SceneryLights, AConeLampPointsAtItsAim) {
  ShapeLight cone = lamp("running light_cone");
  cone.radius = {2, 4};
  const LightParams light = make_scenery_light(cone, glm::mat4(1));
  EXPECT_EQ(light.kind, 4.0f);
  EXPECT_NEAR(light.direction.y, -1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(light.size.x, 0.4f);
  EXPECT_FLOAT_EQ(light.size.y, 0.8f);
  EXPECT_FLOAT_EQ(light.size.z, 5.0f);
  // The lamp's own position maps to the light-space origin.
  const glm::vec4 origin = light.translation * glm::vec4(0, 5, 0, 1);
  EXPECT_NEAR(glm::length(glm::vec3(origin)), 0.0f, 1e-5f);
}

}  // namespace
