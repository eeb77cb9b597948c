// The cab controls: the motion across stop groups, switching by the driver with its DLL calls,
// the can-switch query and the animation that ends in one Switched call.

#include <gtest/gtest.h>

#include "recording.h"
#include "tarvelo/dllhost/host/control_motion.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {
namespace {

using test::CallLog;

TEST(ControlMotion, StepsJumpsAcrossStopGroupsAndCapsTheJumps) {
  std::vector<std::vector<float>> many;
  for (int k = 0; k < 40; ++k) many.push_back({static_cast<float>(k) + 0.5f, static_cast<float>(k) + 1.0f});
  const std::vector<std::vector<float>> one_to_three = {{1, 2, 3}};
  const std::vector<std::vector<float>> down = {{1, 2}};
  struct Case {
    float c, target, a;
    const std::vector<std::vector<float>>* groups;
    float expected;
  } cases[] = {
      {0.5f, 3, 1, &one_to_three, 3},  // reaching 1 jumps to 3
      {0, 3, 1, nullptr, 1},          {0, 3, 5, nullptr, 3},
      {2, 2, 1, &one_to_three, 2},    {1, 0, 0, nullptr, 1},     // no allowance
      {2.5f, 0, 1, &down, 0.5f},      {0, 100, 100, &many, 16},  // at most 16 jumps in one go
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(advance_control(c.c, c.target, c.a, c.groups), c.expected) << c.c << " to " << c.target;
}

struct Controls : ::testing::Test {
  // One locomotive with control 0: `states` positions, `flags`, at `position`.
  UnitRecord& make(std::uint32_t states, std::uint32_t flags, std::uint32_t position, float seconds = 0,
                   const std::string& dll = "") {
    UnitSettings s = test::dll_unit(KIND_ELECTRIC, dll);
    s.cab.parsed = true;
    CabSwitch c;
    c.state_count = states;
    c.flags = flags;
    c.initial_state = position;
    c.animation_time = seconds;
    s.cab.switches = {c};
    test::load_units(session, {s});
    return *session.units()[0];
  }
  std::uint8_t* control() { return session.units()[0]->objects.switches.at(0); }
  ControlRecord record() { return session.control_record(0, 0); }
  std::uint8_t switch_by(float value, std::uint32_t mode = 0) {
    std::uint8_t moved = 9;
    EXPECT_TRUE(session.switch_control(SwitchCommand{0, 0, value, mode}, moved));
    return moved;
  }
  void frame(float step) {
    FrameState f;
    f.step = step;
    OutputsRecord out;
    session.run_frame(f, out);
  }
  DllSession session;
};

TEST_F(Controls, SwitchingPastTheEndKeepsThePositionOrWraps) {
  make(3, 0, 2);
  EXPECT_EQ(switch_by(1), 1);  // asked (accepted without a DLL), but nothing moved
  EXPECT_EQ(record().commanded, 2);
  make(3, 0x10000, 2);
  EXPECT_EQ(switch_by(1), 1);
  EXPECT_EQ(record().commanded, 0);
  EXPECT_EQ(record().settled, 0);
}

TEST_F(Controls, APartStepMovesOnlyTheContinuousPosition) {
  make(4, 0, 1);
  EXPECT_EQ(switch_by(0.3f), 1);
  EXPECT_EQ(record().commanded, 1);
  EXPECT_EQ(record().settled, 1);
  EXPECT_FLOAT_EQ(record().position, 1.3f);
  EXPECT_EQ(session.units()[0]->objects.moved[0], 1);
}

TEST_F(Controls, ModesOtherThanZeroAndLockedControls) {
  make(4, 0x40, 1);
  put_i32(control(), 48, 3);
  EXPECT_EQ(switch_by(1, 1), 1);
  EXPECT_EQ(record().commanded, 1);  // back to the settled position
  make(4, 0x2, 0);
  EXPECT_EQ(switch_by(1, 1), 1);  // base 1 at position 0: nothing changes
  EXPECT_EQ(record().commanded, 0);
  make(4, 0x20000, 1);
  EXPECT_EQ(switch_by(1), 0);
  EXPECT_EQ(record().commanded, 1);
  std::uint8_t moved = 9;
  EXPECT_FALSE(session.switch_control(SwitchCommand{0, 1, 1, 0}, moved));
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(session.control_record(0, 1), ControlRecord{});
  // A value that no wrap brings back stays inside the positions.
  make(4, 0x10000, 1);
  EXPECT_EQ(switch_by(1e30f), 1);
  EXPECT_EQ(record().commanded, 3);
}

TEST_F(Controls, AnAcceptedQueryIsAnimatedAndEndsInOneSwitched) {
  CallLog log;
  make(5, 0, 0, 0.5f, "rts104.dll");
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
  log.take();
  std::uint8_t answer = 0;
  ASSERT_TRUE(session.can_switch(SwitchQuery{0, 0, 2}, answer));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"CanSwitch set set 0 2"}));
  EXPECT_EQ(record().commanded, 2);
  EXPECT_EQ(record().settled, 0);
  frame(0.5f);  // one position a frame
  EXPECT_FLOAT_EQ(record().position, 1.0f);
  frame(0.5f);
  EXPECT_EQ(record().settled, 2);
  frame(0.5f);
  std::vector<std::string> switched;
  for (const std::string& line : log.take())
    if (line.rfind("Switched", 0) == 0) switched.push_back(line);
  EXPECT_EQ(switched, (std::vector<std::string>{"Switched set set 0 0"}));
}

TEST_F(Controls, ZeroSecondsPerStepSettlesInTheSameFrame) {
  CallLog log;
  make(5, 0, 0, 0, "rts104.dll");
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
  std::uint8_t answer = 0;
  session.can_switch(SwitchQuery{0, 0, 3}, answer);
  log.take();
  frame(0.05f);
  EXPECT_EQ(record().settled, 3);
  const auto lines = log.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Switched set set 0 0"), lines.end());
}

TEST_F(Controls, TheDllIsAskedAtTheEndButNotForAModeSwitch) {
  CallLog log;
  make(3, 0x40, 2, 0, "rts104.dll");
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
  log.take();
  EXPECT_EQ(switch_by(1), 1);
  EXPECT_EQ(record().commanded, 2);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"CanSwitch set set 0 3"}));  // no Switched
  put_i32(control(), 48, 0);
  EXPECT_EQ(switch_by(1, 1), 1);
  EXPECT_EQ(record().commanded, 2);  // settled again, without a call
  EXPECT_TRUE(log.take().empty());
}

TEST_F(Controls, ARefusedQueryPutsThePositionBack) {
  CallLog log;
  test::ScopedEnvironment refuse("TARVELO_FAKE_DLL_FALSE", "rts104.dll:CanSwitch");
  make(5, 0, 1, 0, "rts104.dll");
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
  std::uint8_t answer = 9;
  ASSERT_TRUE(session.can_switch(SwitchQuery{0, 0, 4}, answer));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(record().commanded, 1);
  EXPECT_EQ(switch_by(1), 0);  // the DLL is asked for 3 and refuses
  EXPECT_EQ(record().commanded, 1);
}

}  // namespace
}  // namespace tarvelo::dllhost
