// The car lights' frame on the demo's diesel: who lights them, their fade, the nine nearest
// beams, the network's list and light states that cannot be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/train/lights/car_light_output.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::DemoView;
using State = formats::WagonLights::State;

// Used below to spoil one value of a light state at a time.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a light with a single state at z metres along the car and 2.5 m up. The tests get a glow
// from type 0 and a beam from type 1. The colour is packed with alpha in the top byte, then red,
// green and blue, so 0xFFFF0000 is opaque red.
formats::WagonLights light(std::uint8_t type, float z = 6.0f) {
  formats::WagonLights l;
  l.type = type;
  State s;
  s.colour = 0xFFFF0000u;
  s.position = {0.0f, 2.5f, z};
  s.radius = 1.5f;
  s.angle = 20.0f;
  l.states.push_back(s);
  return l;
}

// The demo's diesel alone on the line, lit as the test likes, seen from 20 m ahead of it.
struct OneEngine : ::testing::Test {
  // A fatal failure in SetUp keeps the test body from running, so no test reads player_unit() of
  // an empty line.
  void SetUp() override { ASSERT_NE(demo.place("Demo_Light", 300, kRoleDriven), 0u); }
  // Finds the definition by the pointer the car holds, so what a test writes into it is what the
  // car's lights are read from in the next frame.
  formats::WagonDefinition& definition() {
    for (auto& d : view().consists.definitions_for_tests())
      if (d.get() == view().player_unit().cars[0].definition) return *d;
    // A reference cannot stand for "not found", so a missing definition ends the test as an
    // exception.
    throw std::runtime_error("no definition");
  }
  TrainModel& view() { return *demo.view; }
  // Turns a place in the car's own space into a world place from its present pose. The height of
  // 2.5 m is that of light(), so ahead(6.0f) is the spot of a default light and ahead() an eye 14
  // m in front of it.
  glm::vec3 ahead(float z = 20.0f) {
    const CarPose pose = view().car_pose(view().player_unit(), 0, true);
    EXPECT_TRUE(pose.valid);
    return glm::vec3(pose.model * glm::vec4(0.0f, 2.5f, z, 1.0f));
  }
  void frame(float dt = 0.1f) { view().lights.update(view(), dt, ahead()); }
  DemoView demo;
};

// One car goes through all four cases. The two lit roles come first, so the standing cases start
// from a burning light and must see it go out. light() sets no fade times, and the change is
// complete within one frame of 0.1 s.
TEST_F(OneEngine, OnlyDrivenAndTrafficTrainsShowTheirLights) {
  definition().lights = {light(0)};
  const struct {
    const char* what;
    std::uint8_t role;
    bool asleep;
    std::size_t glows;
  } cases[] = {{"driven", kRoleDriven, false, 1},
               {"traffic", kRoleAi, false, 1},
               {"standing awake", kRoleStanding, false, 0},
               {"standing asleep", kRoleStanding, true, 0}};
  for (const auto& c : cases) {
    view().player_unit().role = c.role;
    view().player_unit().train->set_asleep(c.asleep);
    frame();
    EXPECT_EQ(view().lights.glows().size(), c.glows) << c.what;
  }
}

// The car keeps its lights' switching from frame to frame: the fall of night must still reach it.
TEST_F(OneEngine, ANightOnlyLightComesOnAtDuskAndGoesOffAtDawn) {
  // A time_of_day of 2 limits the light to the night, as the frames below expect.
  formats::WagonLights night_only = light(0);
  night_only.time_of_day = 2;
  definition().lights = {night_only};
  // Day and night are each held for two frames before the next change, so both a kept state and a
  // changed one are covered. Neither the role nor the definition changes, which leaves the
  // environment as the sole reason to switch.
  const struct {
    bool night;
    float daylight;
    std::size_t glows;
  } frames[] = {{false, 1.0f, 0}, {false, 1.0f, 0}, {true, 0.1f, 1}, {true, 0.1f, 1}, {false, 1.0f, 0}};
  for (const auto& f : frames) {
    view().lights.set_environment(f.night, f.daylight);
    frame();
    EXPECT_EQ(view().lights.glows().size(), f.glows) << "night " << f.night;
  }
}

// The light stands at z 6 and faces forward. An eye at z 20 is in front of it and sees the glow,
// an eye at z -20 is behind it and gets none.
TEST_F(OneEngine, AGlowShowsOnlyToTheFrontOfItAndKeepsItsColour) {
  definition().lights = {light(0)};
  view().lights.update(view(), 0.1f, ahead(20.0f));
  ASSERT_EQ(view().lights.glows().size(), 1u);
  // This refers into the list of glows, so it is read before the next update, which empties that
  // list.
  const renderer::LightSprite& s = view().lights.glows()[0].sprite;
  EXPECT_LT(glm::distance(s.centre, ahead(6.0f)), 1e-3f);
  EXPECT_EQ(s.colour, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(s.radius, 1.5f);
  EXPECT_TRUE(view().lights.glows()[0].texture.empty());
  view().lights.update(view(), 0.1f, ahead(-20.0f));
  EXPECT_TRUE(view().lights.glows().empty());

  // A light of its own texture names it under the trainset folder, frame after frame.
  definition().lights[0].texture = "DemoGlow.ace";
  // The second round would show a folder put in front of a name that already carries it.
  for (int i = 0; i < 2; ++i) {
    view().lights.update(view(), 0.1f, ahead(20.0f));
    ASSERT_EQ(view().lights.glows().size(), 1u);
    EXPECT_EQ(view().lights.glows()[0].texture, "TRAINS/TRAINSET/DemoGlow.ace");
  }
}

// The level moves by dt over the fade time of its direction: 0.5 / 2 = 0.25 a frame on the way up
// and 1.0 / 4 = 0.25 on the way down.
TEST_F(OneEngine, AFadeInOfTwoSecondsReachesFullAfterTwoAndFadesOutAtItsOwnRate) {
  formats::WagonLights l = light(0);
  l.fade_in = 2.0f;
  l.fade_out = 4.0f;
  definition().lights = {l};
  frame(0.5f);
  ASSERT_EQ(view().lights.glows().size(), 1u);
  // 0.25 * 255 is 63.75, which is rounded to 64; cutting it off would give 63.
  EXPECT_EQ(view().lights.glows()[0].sprite.colour[3], 64);  // a quarter of full
  for (int i = 0; i < 3; ++i) frame(0.5f);
  EXPECT_FLOAT_EQ(view().player_unit().cars[0].light_states[0].level, 1.0f);
  view().player_unit().role = kRoleStanding;
  frame(1.0f);
  EXPECT_FLOAT_EQ(view().player_unit().cars[0].light_states[0].level, 0.75f);
  // The switch drops at once while the level runs after it, so the glow has to be drawn by the
  // level and not by the switch.
  EXPECT_EQ(view().player_unit().cars[0].lights_on[0], 0);
  EXPECT_EQ(view().lights.glows().size(), 1u);  // still fading
}

TEST_F(OneEngine, OfTwelveLitBeamsTheNineNearestAreKeptNearestFirst) {
  std::vector<formats::WagonLights> lights;
  // The lights stand at z -6 to 5 in rising order, so the farthest from the eye at z 20 is listed
  // first. Keeping the first nine of the definition would therefore fail, as would keeping its
  // order.
  for (int i = 0; i < 12; ++i) lights.push_back(light(1, -6.0f + float(i)));
  definition().lights = lights;
  frame();
  ASSERT_EQ(view().lights.beams().size(), kMaxLightCones);
  float last = 0;
  for (std::size_t i = 0; i < view().lights.beams().size(); ++i) {
    // The beam's translation takes world places to places relative to the beam, so the last column
    // of its inverse is where the beam stands in the world.
    const glm::vec3 at(glm::inverse(view().lights.beams()[i].translation)[3]);
    // The nearest stands at z 5, the farthest kept at z -3.
    EXPECT_LT(glm::distance(at, ahead(5.0f - float(i))), 1e-3f) << i;
    // The distances run 15, 16 and so on to 23 m. The strict comparison also fails if one beam is
    // kept twice.
    const float d = glm::distance(at, ahead());
    EXPECT_GT(d, last) << i;
    last = d;
  }
}

// The three lists are of full length, too short and empty. The definition has three lights, and
// lights_on keeps that length in all cases, with 0 for a light the list does not reach.
TEST_F(OneEngine, ARemoteCarFollowsTheNetworksListAndAShortListLeavesTheRestOff) {
  definition().lights = {light(0), light(0, 5.0f), light(0, 4.0f)};
  view().player_unit().remote = true;
  view().player_unit().role = kRoleStanding;  // the list counts, not the role
  const struct {
    std::vector<std::uint8_t> list;
    std::vector<std::uint8_t> on;
  } cases[] = {{{1, 0, 1}, {1, 0, 1}}, {{0, 1}, {0, 1, 0}}, {{}, {0, 0, 0}}};
  for (const auto& c : cases) {
    view().player_unit().cars[0].remote_lights_on = c.list;
    frame();
    EXPECT_EQ(view().player_unit().cars[0].lights_on, c.on);
  }
}

TEST_F(OneEngine, ALightStateThatCannotBePlacedGivesNoGlowAndNoBeam) {
  // Takes a good light and lets the caller spoil one value of its first state, so each entry below
  // has a single reason to be refused.
  const auto broken = [](std::uint8_t type, auto change) {
    formats::WagonLights l = light(type);
    change(l.states[0]);
    return l;
  };
  // The good glow and the good beam come last: a bad state must drop its own light and not end the
  // pass over the list.
  definition().lights = {
      broken(0, [](State& s) { s.radius = kNaN; }),
      broken(0, [](State& s) { s.position[1] = std::numeric_limits<float>::infinity(); }),
      broken(0, [](State& s) { s.azimuth[0] = kNaN; }),
      broken(1, [](State& s) { s.angle = kNaN; }),
      broken(1, [](State& s) { s.radius = std::numeric_limits<float>::infinity(); }),
      broken(1, [](State& s) { s.elevation[0] = kNaN; }),
      light(0),
      light(1),
  };
  frame();
  EXPECT_EQ(view().lights.glows().size(), 1u);
  ASSERT_EQ(view().lights.beams().size(), 1u);
  // Checks the beam that was kept, so that no bad number of its neighbours has reached its size.
  for (float v : {view().lights.beams()[0].size.x, view().lights.beams()[0].size.z})
    EXPECT_TRUE(std::isfinite(v));
}

// A standing car keeps the pose its lights are placed from: they must still follow it when
// the train moves off, when its wheels are found to sit higher, and when it stops again.
TEST_F(OneEngine, AGlowFollowsItsCarWhenTheTrainMovesStopsOrTheCarSitsHigher) {
  definition().lights = {light(0)};
  // simulation_step needs a library to work with; the test adds no models to it.
  renderer::ModelLibrary models{nullptr, view().route.vfs(), {}};
  // Compares the glow with a place worked out afresh from the car's pose after the frame, so a
  // glow drawn from an outdated pose shows up as a distance.
  const auto glow_at_its_place = [&](const char* when) {
    frame();
    ASSERT_EQ(view().lights.glows().size(), 1u) << when;
    EXPECT_LT(glm::distance(view().lights.glows()[0].sprite.centre, ahead(6.0f)), 1e-3f) << when;
  };
  glow_at_its_place("standing");
  // Copied by value, because the later frames build the list of glows anew.
  const glm::vec3 start = view().lights.glows()[0].sprite.centre;
  glow_at_its_place("standing, a second frame");

  view().player_unit().train->add_speed(5);
  for (int i = 0; i < 10; ++i) {
    view().simulation_step(models);
    // The step time goes 0, 0.02, 0.04 and round again, so the glow is compared at several times
    // within the steps and not at one lucky moment.
    view().frame.set_step_time_for_tests(0.02 * (i % 3));
    glow_at_its_place("moving");
  }
  // Makes sure the train really moved, else the loop above would have compared a standing car ten
  // times.
  EXPECT_GT(glm::distance(view().lights.glows()[0].sprite.centre, start), 1.0f);

  // Held where it stopped: it stands at the foot of a grade.
  view().player_unit().train->set_hand_brake(0, 1.0f);
  // Adding the negative of the present speed brings the train to zero at once; the hand brake set
  // before it then holds it.
  view().player_unit().train->add_speed(-view().player_unit().train->cars()[0].speed);
  // Steps until the unit marks its poses as standing. The limit of 200 keeps a train that does not
  // settle from hanging the test, and the assertion further down reports it.
  for (int i = 0; i < 200 && !view().player_unit().poses_stand; ++i) view().simulation_step(models);
  glow_at_its_place("stopped");
  ASSERT_TRUE(view().player_unit().poses_stand);
  const glm::vec3 stopped = view().lights.glows()[0].sprite.centre;
  // The train itself stays where it is, so the changed rail height is the one sign that the kept
  // pose no longer holds.
  view().player_unit().cars[0].rail_height += 0.5f;
  glow_at_its_place("raised");
  EXPECT_NEAR(view().lights.glows()[0].sprite.centre.y - stopped.y, 0.5f, 0.01f);
}

// The engine is alone on the line, so own + 1000 is the id of no car in the player's train. Both
// entries are set by hand, and the frame has to remove the stranger and leave the other.
TEST_F(OneEngine, ANeighboursLampFadesAreDroppedOnceItsCarLeftThePlayersTrain) {
  const std::uint32_t own = view().player_unit().cars[0].id;
  view().lights.set_neighbour_lamps(own, {0.5f});
  view().lights.set_neighbour_lamps(own + 1000, {1.0f});
  frame();
  EXPECT_EQ(view().lights.cars_with_neighbour_lamps(), std::vector<std::uint32_t>{own});
}

TEST(CarLightSwitches, ADllValueLightsWithBitZeroOrThreeAndBitFourTurnsTheLight) {
  const std::vector<formats::WagonLights> lights(5, light(0));
  // 16 is bit 4 alone and lights nothing, 17 adds bit 0 and lights, 8 is bit 3 and lights, 0 is
  // dark.
  const std::vector<std::uint32_t> values = {16, 17, 8, 0};  // the fifth light has no value
  CarLightSwitches by;
  by.dll_driven = true;
  by.dll = &values;
  const std::vector<bool> on = car_lights_on(lights, by, 0, 1, 1, false, false, {});
  EXPECT_EQ(on, (std::vector<bool>{false, true, true, false, false}));
  by.dll = nullptr;  // no answer from the host yet
  EXPECT_EQ(car_lights_on(lights, by, 0, 1, 1, false, false, {}), std::vector<bool>(5, false));

  const State s = light(0).states[0];
  // The result is dereferenced without a check, which holds because the values from light() can
  // all be placed.
  const glm::mat4 straight = *light_state_frame(glm::mat4(1.0f), s, false);
  const glm::mat4 turned = *light_state_frame(glm::mat4(1.0f), s, true);
  // The beam axis is reversed while the place stays. A turn about the car's origin would carry the
  // light from z 6 to z -6 and fail the second check.
  EXPECT_LT(glm::distance(glm::vec3(turned[2]), -glm::vec3(straight[2])), 1e-5f);
  EXPECT_LT(glm::distance(glm::vec3(turned[3]), glm::vec3(straight[3])), 1e-5f);
}

}  // namespace
}  // namespace tarvelo::viewer
