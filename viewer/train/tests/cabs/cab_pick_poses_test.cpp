// Picking cab controls along a ray, the frames of a switch state, and the frame's part poses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cab_fixture.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"

namespace tarvelo::viewer {
namespace {

using testing::a_switch;
using testing::add_node;
using testing::add_turn;
using testing::cab_over;

// A floor, a lever of 60 frames that leans 90 degrees towards -z as it goes, and a wall at z 2.
formats::ShapeModel lever_shape() {
  formats::ShapeModel shape;
  add_node(shape, "FLOOR", -1, glm::vec3(0), glm::vec3(-2, -0.1f, -2), glm::vec3(2, 0, 3));
  const std::int32_t lever = add_node(shape, "LEVER", 0, glm::vec3(0, 0, 1), glm::vec3(-0.05f, 0, -0.05f),
                                      glm::vec3(0.05f, 1, 0.05f));
  add_turn(shape, lever, 60, 90.0f);
  add_node(shape, "WALL", 0, glm::vec3(0, 0, 2), glm::vec3(-2, 0, -0.05f), glm::vec3(2, 2, 0.05f));
  return shape;
}

CabPick pick(const CabView& cab, const glm::vec3& eye, const glm::vec3& dir, float reach = 4.0f) {
  return cab.control_at_ray(eye, glm::normalize(dir), reach);
}

TEST(CabPick, ALeverIsPickedWhereItIsDrawn) {
  formats::InteriorDetails interior;
  interior.switches = {a_switch(1, "LEVER", 3, 0)};
  auto cab = cab_over(lever_shape(), interior);
  std::vector<renderer::PartOverride> parts;
  // At rest the lever stands up at z 1; a ray at height 0.5 along x meets it.
  cab->animate_parts(nullptr, parts, 0, nullptr);
  EXPECT_TRUE(pick(*cab, glm::vec3(-1, 0.5f, 1), glm::vec3(1, 0, 0)).found);
  // Fully thrown it lies along -z at the floor: the same ray misses, one along its new place hits.
  CabReadings readings;
  readings.controls.resize(2);
  readings.controls[1] = {2.0f, 2, 2};
  cab->animate_parts(&readings, parts, 0, nullptr);
  ASSERT_FLOAT_EQ(cab->switch_frames[0], 60.0f);
  EXPECT_FALSE(pick(*cab, glm::vec3(-1, 0.5f, 1), glm::vec3(1, 0, 0)).found);
  const CabPick lying = pick(*cab, glm::vec3(-1, 0.02f, 0.5f), glm::vec3(1, 0, 0));
  ASSERT_TRUE(lying.found);
  EXPECT_TRUE(lying.is_switch);
  EXPECT_NEAR(lying.distance, 0.95f, 1e-3f);
}

TEST(CabPick, TheRadiusRefusesAHitAndSwitchesWithoutGeometryTakeTheRest) {
  formats::InteriorDetails interior;
  interior.switches = {a_switch(1, "LEVER"), a_switch(2, "HORN"), a_switch(3, "BELL")};
  interior.switches[0].position = {0, 0.5f, 1};
  interior.switches[0].radius = 1.0f;
  // Two switches without nodes, both 2 cm off the ray through the lever, the second just behind it.
  interior.switches[1].position = {0.02f, 0.5f, 0.8f};
  interior.switches[2].position = {-0.02f, 0.5f, 0.8f};
  auto cab = cab_over(lever_shape(), interior);
  // From 0.5 m the lever is within its radius.
  CabPick p = pick(*cab, glm::vec3(0, 0.5f, 0.3f), glm::vec3(0, 0, 1));
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.index, 0u);
  // From 1.5 m it is not: the hit at the lever's face lets the switches up to 5 cm behind it be
  // taken, and of two equally near the later one wins.
  p = pick(*cab, glm::vec3(0, 0.5f, -0.5f), glm::vec3(0, 0, 1));
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.index, 2u);
  EXPECT_NEAR(p.distance, 1.3f, 1e-4f);
  // Moved 10 cm behind the lever's face they are beyond the 5 cm.
  interior.switches[1].position[2] = interior.switches[2].position[2] = 1.05f;
  cab = cab_over(lever_shape(), interior);
  EXPECT_FALSE(pick(*cab, glm::vec3(0, 0.5f, -0.5f), glm::vec3(0, 0, 1)).found);
  // No geometry: no pick at all.
  CabView bare;
  bare.interior = interior;
  EXPECT_FALSE(pick(bare, glm::vec3(0, 0.5f, -0.5f), glm::vec3(0, 0, 1)).found);
}

TEST(CabPick, AnOpenDoorDoesNotHideTheSwitchBehindIt) {
  formats::ShapeModel shape = lever_shape();
  const std::int32_t door =
      add_node(shape, "DOOR", 0, glm::vec3(0, 0, 0.5f), glm::vec3(-1, 0, -0.02f), glm::vec3(1, 2, 0.02f));
  add_turn(shape, door, 30, 90.0f);
  formats::InteriorDetails interior;
  interior.switches = {a_switch(1, "LEVER")};
  formats::InteriorDetails::Door record;
  record.name = "door";
  interior.doors = {record};
  auto cab = cab_over(shape, interior);
  const CabPick shut = pick(*cab, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1));
  EXPECT_FALSE(shut.found);  // the door is owned by nothing
  cab->open_door(0);
  EXPECT_TRUE(pick(*cab, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1)).found);
}

TEST(CabPick, FramesPerStateFollowTheAnimationTime) {
  formats::InteriorDetails interior;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::int32_t states;
    float anim_time;
    float expected;
  } cases[] = {{5, 1, 29.75f},
               {3, 1, 29.5f},
               {3, 0, 1.0f},
               {1, 1, 0},
               {3, -1, 0},
               {3, nan, 0},
               {3, std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) {
    interior.switches = {a_switch(1, "LEVER", c.states), a_switch(2, "NOWHERE", c.states)};
    interior.switches[0].anim_time = interior.switches[1].anim_time = c.anim_time;
    auto cab = cab_over(lever_shape(), interior);
    EXPECT_FLOAT_EQ(cab->frames_per_state(0), c.expected) << c.states << " " << c.anim_time;
    EXPECT_EQ(cab->frames_per_state(1), 0.0f);  // no node
    EXPECT_EQ(cab->frames_per_state(7), 0.0f);
  }
}

// The poses of one call as "NODE:pose:FRAME", "NODE:hide", "NODE:show" or "NODE:collapse".
std::string described(const formats::ShapeModel& shape, const std::vector<renderer::PartOverride>& parts) {
  std::string out;
  for (const auto& o : parts) {
    out += (out.empty() ? "" : " ") + shape.matrices[static_cast<std::size_t>(o.part)].name;
    if (o.frame >= 0)
      out += ":pose:" + std::to_string(static_cast<int>(std::lround(o.frame)));
    else if (o.hidden)
      out += ":hide";
    else if (o.shown)
      out += ":show";
    else
      out += o.matrix[0][0] == 0 && o.matrix[3][3] == 1 ? ":collapse" : ":?";
  }
  return out;
}

formats::ShapeModel panel_shape(std::vector<std::pair<std::string, std::uint32_t>> nodes) {
  formats::ShapeModel shape;
  add_node(shape, "CAB", -1, glm::vec3(0), glm::vec3(-1), glm::vec3(1));
  for (const auto& [name, frames] : nodes) {
    const std::int32_t k = add_node(shape, name, 0, glm::vec3(0), glm::vec3(-0.1f), glm::vec3(0.1f));
    if (frames > 0) add_turn(shape, k, frames, 30.0f);
  }
  return shape;
}

TEST(CabPoses, SwitchesAreAtTheFrameOfTheirValueAndKeysOutAtZero) {
  const formats::ShapeModel shape = panel_shape({{"LEVER", 60}, {"KEY", 20}});
  formats::InteriorDetails interior;
  interior.switches = {a_switch(1, "LEVER", 3, 1), a_switch(2, "KEY", 4, 0), a_switch(3, "NOWHERE")};
  interior.switches[1].flags = formats::esd_flag_key;
  auto cab = cab_over(shape, interior);
  std::vector<renderer::PartOverride> parts;
  cab->animate_parts(nullptr, parts, 0, nullptr);
  EXPECT_EQ(described(shape, parts), "LEVER:pose:30 KEY:collapse");
  EXPECT_EQ(cab->switch_frames, (std::vector<float>{30, -1, -1}));

  CabReadings readings;
  readings.controls.resize(3);
  const float previous[] = {0, 0, 3};
  // Each control as position, settled and commanded state.
  const struct {
    CabReadings::Control lever, key;
    std::optional<CabView::DllBlend> blend;
    const char* poses;
  } cases[] = {
      {{2, 2, 2}, {3, 3, 3}, std::nullopt, "LEVER:pose:60 KEY:pose:13"},  // a key shows value - 1
      {{0, 0, 0}, {2, 0, 0}, std::nullopt, "LEVER:pose:0 KEY:collapse"},
      // Blended half way from 3 to 2; the lever's jump from 0 is shown at once.
      {{2, 2, 2}, {2, 1, 1}, CabView::DllBlend{previous, {}, 0.5f}, "LEVER:pose:60 KEY:pose:10"},
      {{2, 1, 1}, {3, 3, 3}, CabView::DllBlend{previous, {}, 0.5f, 2, true}, "LEVER:pose:60 KEY:pose:13"},
      {{2, 1, 1}, {2, 3, 3}, CabView::DllBlend{previous, {}, 2.0f}, "LEVER:pose:60 KEY:pose:7"},
  };
  for (const auto& c : cases) {
    readings.controls[1] = c.lever;
    readings.controls[2] = c.key;
    parts.clear();
    cab->animate_parts(&readings, parts, 0, c.blend ? &*c.blend : nullptr);
    EXPECT_EQ(described(shape, parts), c.poses);
  }
  // Link ids beyond the record's values keep the interior's states.
  readings.controls.resize(1);
  parts.clear();
  cab->animate_parts(&readings, parts, 0, nullptr);
  EXPECT_EQ(described(shape, parts), "LEVER:pose:30 KEY:collapse");
  // Not bound: nothing.
  cab->bound = false;
  parts.clear();
  cab->animate_parts(nullptr, parts, 0, nullptr);
  EXPECT_TRUE(parts.empty());
}

TEST(CabPoses, DisplaysLightsAndSignalLamps) {
  const formats::ShapeModel shape = panel_shape({{"NEEDLE", 40},
                                                 {"A", 0},
                                                 {"B", 0},
                                                 {"C", 0},
                                                 {"FLAG", 10},
                                                 {"LAMP", 0},
                                                 {"SOURCE", 0},
                                                 {"PLAIN", 0},
                                                 {"G", 0},
                                                 {"Y", 0},
                                                 {"R", 0}});
  formats::InteriorDetails interior;
  formats::InteriorDetails::Display needle, states, flag, lamp;
  needle.id = 1, needle.name = "NEEDLE", needle.kind = 1, needle.value_range = {20, 120, 0, 0};
  states.id = 2, states.name = "STATES", states.kind = 2, states.state_nodes = {"A", "B", "C"};
  states.flags = formats::esd_flag_display_sequence, states.initial_state = 2;
  flag.id = 9, flag.name = "FLAG", flag.initial_state = 1;
  lamp.id = 4, lamp.name = "LAMP", lamp.initial_state = 0;
  interior.displays = {needle, states, flag, lamp};
  formats::InteriorDetails::LightSource source, plain;
  source.name = "SOURCE", source.flags = "Source_Visible light";
  plain.name = "PLAIN";
  interior.light_sources = {source, plain};
  interior.signal_lights = {"G", "Y", "R"};
  interior.signal_aspects = {{0}, {1}, {2}, {1, 2}};
  auto cab = cab_over(shape, interior);
  std::vector<renderer::PartOverride> parts;
  cab->animate_parts(nullptr, parts, 3, nullptr);
  EXPECT_EQ(described(shape, parts),
            "NEEDLE:pose:0 A:hide C:hide FLAG:pose:10 LAMP:collapse PLAIN:hide G:hide");

  // Blinking: every state node hides, a plain display with frames shows frame 0.
  interior.displays[1].display_fade = {0, 0.5f};
  interior.displays[2].display_fade = {0, 0.5f};
  cab = cab_over(shape, interior);
  cab->display_blink = {0, 0.6f, 0.6f, 0};
  parts.clear();
  cab->animate_parts(nullptr, parts, 0, nullptr);
  EXPECT_EQ(described(shape, parts),
            "NEEDLE:pose:0 A:hide B:hide C:hide FLAG:pose:0 LAMP:collapse PLAIN:hide Y:hide R:hide");

  CabReadings readings;
  readings.displays.resize(3);
  readings.displays[1].value = 70;  // half way through 20..120
  readings.interior_lights = {1, 1};
  const float before[] = {0, 50};
  const CabView::DllBlend blend{{}, before, 0.5f};
  const struct {
    bool valid;
    std::int16_t word;
    std::int32_t aspect;
    const char* signals;
  } words[] = {{true, -1, 0, ""},
               {true, 0, 0, " G:hide Y:hide R:hide"},
               {true, static_cast<std::int16_t>(0x8003), 0, " G:hide"},  // aspect 3 from the low bits
               {true, 5, 7, " Y:hide R:hide"},                           // beyond the list: aspect 0
               {false, 0, 2, " G:hide Y:hide"}};                         // not valid: code 1
  for (const auto& w : words) {
    readings.signal_valid = w.valid;
    readings.signal_word = w.word;
    readings.signal_aspect = w.aspect;
    parts.clear();
    cab->display_blink = {0, 0, 0, 0};
    cab->animate_parts(&readings, parts, 0, &blend);
    // Blended from 50 to 70: 60, frame 16; id 9 has no value, so the flag keeps its state.
    EXPECT_EQ(described(shape, parts),
              std::string("NEEDLE:pose:16 A:hide B:hide C:hide FLAG:pose:10 LAMP:collapse "
                          "SOURCE:show") +
                  w.signals)
        << w.word;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
