// The pantographs' frame over a demo train made electric: which pantographs go up by role,
// direction, speed and the engine file; the sound events of a change, once; the animation at
// the wagon's raise time.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "power/power_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

// Bit 0 stands for pantograph 1 and bit 1 for pantograph 2, so 3 means both up. With always 3 and
// exclude 1, what stays is 3 without bit 0, which is 2. The diesel, standing and lowered rows set
// an always mask too, to show that it cannot raise anything there.
TEST(Pantographs, RoleDirectionSpeedAndTheEngineFileChooseThePantographs) {
  const struct {
    const char* what;
    std::uint8_t role;
    bool flipped;
    float raise_second;  // m/s
    std::uint8_t always, exclude, type;
    bool lowered;
    std::uint8_t bits;
  } cases[] = {
      {"ai forwards", kRoleAi, false, 0, 0, 0, 0, false, 1},
      {"ai turned", kRoleAi, true, 0, 0, 0, 0, false, 2},
      {"ai slow", kRoleAi, false, 5, 0, 0, 0, false, 3},
      {"exclude wins over always", kRoleAi, false, 0, 3, 1, 0, false, 2},
      {"diesel", kRoleAi, false, 5, 3, 0, 1, false, 0},
      {"standing", kRoleStanding, false, 5, 3, 0, 0, false, 0},
      {"driven: the shape's rear one", kRoleDriven, false, 0, 0, 0, 0, false, 1},
      {"driven turned: its front one", kRoleDriven, true, 0, 0, 0, 0, false, 2},
      {"driven, lowered by the player", kRoleDriven, false, 0, 1, 0, 0, true, 0},
  };
  for (const auto& c : cases) {
    ElectricTrain t(c.role);
    // Placing can give a train another role than the one asked for, which would make the row test
    // the wrong case.
    ASSERT_EQ(t.unit().role, c.role) << c.what;
    t.give_pantographs(5);
    t.engine_file().type = c.type;
    t.engine_file().raise_second_panto_below_speed = c.raise_second;
    t.engine_file().always_use_panto = c.always;
    t.engine_file().excluded_pantographs = c.exclude;
    t.engine().flipped = c.flipped;
    t.view->toggles.set_pantographs_lowered(c.lowered);
    t.view->update_pantographs(0.05f);
    EXPECT_EQ(t.engine().pantograph_bits, c.bits) << c.what;
    for (std::size_t k = 1; k < t.unit().cars.size(); ++k)
      EXPECT_EQ(t.unit().cars[k].pantograph_bits, 0) << c.what;
  }
}

// The train stands, below the 5 m/s limit, so both pantographs go up. 45 and 46 are pantograph 1
// going up and down, 66 and 67 the same for pantograph 2. Each state is updated twice, and the
// second update must queue nothing.
TEST(Pantographs, AChangeQueuesItsEventsOnceAndFallingAsleepLowersThem) {
  ElectricTrain t;
  t.make_electric();
  t.engine_file().raise_second_panto_below_speed = 5;
  auto& events = t.engine().pending_events;
  t.view->update_pantographs(0.05f);
  t.view->update_pantographs(0.05f);
  EXPECT_EQ(events, (std::vector<std::uint32_t>{45, 66}));
  events.clear();
  t.unit().train->set_asleep(true);
  t.view->update_pantographs(0.05f);
  t.view->update_pantographs(0.05f);
  EXPECT_EQ(events, (std::vector<std::uint32_t>{46, 67}));
  EXPECT_EQ(t.engine().pantograph_bits, 0);
}

// A standing role and a diesel would each give 0 by themselves, so the bits can come only from the
// network. From 2 to 3 adds just 45, and the repeated 2 adds no event.
TEST(Pantographs, AnotherPlayersCarShowsWhatTheNetworkSentEvenOnAStandingDiesel) {
  ElectricTrain t(kRoleStanding);
  t.give_pantographs(5);
  t.engine_file().type = 1;
  t.unit().remote = true;
  auto& events = t.engine().pending_events;
  for (const std::uint8_t sent : std::initializer_list<std::uint8_t>{2, 2, 3, 0}) {
    t.engine().remote_pantograph_bits = sent;
    t.view->update_pantographs(0.05f);
    EXPECT_EQ(t.engine().pantograph_bits, sent);
  }
  EXPECT_EQ(events, (std::vector<std::uint32_t>{66, 45, 46, 67}));
}

// Five frames end at frame 4, so one step moves dt / raise time * 4 frames: 1 s of 2 s gives 2,
// and 2.5 s would give 5 but stops at 4. With 0.1 s in place of an unusable raise time, 0.05 s
// gives 2 again.
TEST(Pantographs, TheAnimationMovesAtTheRaiseTimeAndOnlyAFullyRaisedOneTouchesTheWire) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::int32_t frames;
    float raise_time, dt;
    float after;  // pantograph 1's frame after one step
  } cases[] = {
      {"halfway in half the time", 5, 2.0f, 1.0f, 2.0f},
      {"all the way", 5, 2.0f, 2.5f, 4.0f},
      {"a single frame never moves", 1, 2.0f, 1.0f, 0.0f},
      {"a raise time that is no number takes 0.1 s", 5, nan, 0.05f, 2.0f},
      {"no raise time takes 0.1 s as well", 5, 0.0f, 0.05f, 2.0f},
  };
  for (const auto& c : cases) {
    ElectricTrain t;
    t.make_electric();
    t.give_pantographs(c.frames);
    t.definition().pantograph_raise_time = c.raise_time;
    t.view->update_pantographs(c.dt);
    const auto& at = t.engine().details.pantograph_animation;
    // The animation list may be empty, which reads as frame 0.
    const float first = at.empty() ? 0.0f : at[0];
    EXPECT_FLOAT_EQ(first, c.after) << c.what;
    if (!at.empty()) {
      EXPECT_EQ(at[1], 0.0f) << c.what;
    }
    // Without an animation to watch, pantograph 1 counts as up on a train that runs.
    const bool up = c.frames > 1 ? c.after >= static_cast<float>(c.frames - 1) : true;
    // The fixture's train is the last Unit and its engine car 0. At frame 2 of 4 the pantograph
    // does not count yet.
    EXPECT_EQ(t.view->raised_pantographs(t.view->units.size() - 1, 0), up ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace tarvelo::viewer::testing
