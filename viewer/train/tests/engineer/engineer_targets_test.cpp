// What the engineer acts on in and beside the cab, what Enter, Ctrl+Enter, Num0 and Num1 do there
// and the prompts that say so, on a hand-made cab, a cab over a small shape and the demo's cab.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "cabs/cab_fixture.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

using Door = formats::InteriorDetails::Door;

// Prompt texts depend on the language set for the whole process. The destructor puts language 0
// back even when an ASSERT leaves the test early, so later tests do not inherit English.
struct English {
  English() { set_language(1); }
  ~English() { set_language(0); }
};

// The two triggers are the codes queued by a toggle: 48 on opening, 49 on closing. A parent of -1
// makes the door a root; any other value is the index of the door whose leaf this one is.
Door door(const std::string& name, const std::string& to, glm::vec3 at, std::int32_t parent = -1) {
  Door d;
  d.name = name;
  d.connects = {"cab", to};
  d.position = {at.x, at.y, at.z};
  d.has_position = true;
  d.parent_object = parent;
  d.sms_triggers = {48, 49};
  return d;
}

// A cab 3 m wide from z = -3 (ahead) to 3, its floor at 0: a chair with a seat at the same place
// by the left window; doors to the ground on the right (0, with a second leaf 4), onto the car's
// exterior behind (1), to the next section ahead (2), and a passenger door with an opening on
// the left (3) that the engineer cannot open.
void furnish(CabView& cab) {
  auto& in = cab.interior;
  // Two opposite corners at height 0. Having any plane here matters: the desk point is then used
  // as it stands instead of being dropped onto a shape's floor.
  in.planes = {{"floor", {-1.5f, 0, 3, 1.5f, 0, -3}}};
  formats::InteriorDetails::Chair chair;
  // Tests below tell the chair's points apart by their coordinates: pos2 is where he stands at the
  // desk, pos3 where he steps out to walk.
  chair.position = {-0.5f, 0, -1};
  chair.pos1 = {-0.5f, 0.5f, -1};
  chair.pos2 = {-0.5f, 0, -1.4f};
  chair.pos3 = {0, 0, -1};
  // Written in lower case while the window is named LEFT, so every window prompt for this chair
  // also proves that the name is matched without regard to case.
  chair.head_out_window = "left";
  in.chairs = {chair};
  formats::InteriorDetails::Seat seat;
  seat.position = chair.position;
  // The seat's stand-up point. Its z of -0.5 differs from the chair's step-out point at z = -1, so
  // a test can tell which of the two he left.
  seat.pos1 = {0, 0, -0.5f};
  seat.pos2 = {-0.5f, 0.45f, -1};
  seat.head_out_window = "LEFT";
  in.seats = {seat};
  formats::InteriorDetails::Window left;
  left.name = "LEFT";
  left.can_be_opened = true;
  left.head_out_position = {-1.8f, 1.7f, -1};
  left.position = {-1.5f, 1.5f, -1};
  left.has_position = true;
  left.radius = 2;
  left.sms_triggers = {60, 61};
  formats::InteriorDetails::Window fixed;
  fixed.name = "FIXED";
  in.windows = {left, fixed};
  // With no position of its own this door is located by its plane, which spans z = 2 to z = 1 at x
  // = -1.5. Its middle is z = 1.5, where he later climbs in.
  Door passenger = door("PASSENGER", "exterior", glm::vec3(0));
  passenger.has_position = false;
  passenger.can_be_opened = false;
  passenger.plane.numbers = {-1.5f, 0, 2, -1.5f, 2, 1};
  // The order is the contract: tests name doors by these indices, and the leaf's parent 0 refers
  // to the first entry.
  in.doors = {door("RIGHT", "exterior", {1.5f, 1, 0}), door("BACK", "EXT_WAG", {0, 1, 2.9f}),
              door("AHEAD", "wagon1", {0, 1, -2.9f}), passenger,
              door("RIGHT_LEAF", "exterior", {1.5f, 1, 0.5f}, 0)};
  // The moving state of doors and windows lives in lists parallel to the interior's, so both must
  // have the same length before an index is used.
  cab.doors.resize(in.doors.size());
  cab.windows.resize(in.windows.size());
  cab.windows[0].part = 5;  // a pane that moves: open only once it has swung out
}

std::unique_ptr<CabView> furnished() {
  auto cab = std::make_unique<CabView>();
  furnish(*cab);
  return cab;
}

// Puts him in place through the state alone, without any step or floor probe. The look is
// normalised because callers pass plain differences between two points.
Engineer standing_at(glm::vec3 feet, glm::vec3 look) {
  Engineer e;
  e.state_for_tests().mode = kEngineerStanding;
  e.state_for_tests().position = feet;
  e.state_for_tests().eye_cab = feet + glm::vec3(0, 1.6f, 0);
  e.state_for_tests().look_cab = glm::normalize(look);
  return e;
}

// Enter and Ctrl+Enter are separate flags, not one key with a modifier: Ctrl+Enter is
// pressed(false, true), while Shift+Enter sets enter and shift together.
EngineerKeys pressed(bool enter, bool ctrl = false, bool shift = false) {
  EngineerKeys k;
  k.enter = enter;
  k.ctrl_enter = ctrl;
  k.shift = shift;
  return k;
}

void expect_near(glm::vec3 a, glm::vec3 b, const std::string& what) {
  EXPECT_LT(glm::distance(a, b), 1e-4f) << what << ": " << a.x << " " << a.y << " " << a.z;
}

// Kinds used throughout: 0 nothing, 1 the place he sits in, 2 a chair, 3 a door from inside, 5 an
// outer door from the ground, 6 a seat, 7 a window.
TEST(EngineerTargets, TheChairBesideHimWinsUnlessHeLooksMoreSquarelyAtTheSeatOrWindow) {
  // The eye is 1.6 m above the feet of the first rows. From there the chair lies about 17 degrees
  // off straight down and the raised seat 35, so looking straight at one leaves the other clearly
  // off the middle of the view.
  const glm::vec3 chair(-0.5f, 0, -1), eye_there(-0.5f, 1.6f, -0.5f), raised_seat(-0.5f, 0.6f, -1.2f);
  const struct {
    const char* name;
    glm::vec3 feet, look, seat;
    EngineerTarget target;
  } cases[] = {
      {"the seat at the chair's place, looked at", {-0.5f, 0, -0.5f}, chair - eye_there, chair, {2, 0}},
      {"the seat at the chair's place, looking away", {-0.5f, 0, -0.5f}, {0, 0, 1}, chair, {2, 0}},
      {"the seat nearer the middle of the view",
       {-0.5f, 0, -0.5f},
       raised_seat - eye_there,
       raised_seat,
       {6, 0}},
      {"the seat off the middle of the view", {-0.5f, 0, -0.5f}, chair - eye_there, raised_seat, {2, 0}},
      {"the window looked at, nothing near",
       {-1, 0, 0.5f},
       glm::vec3(-1.5f, 1.5f, -1) - glm::vec3(-1, 1.6f, 0.5f),
       chair,
       {7, 0}},
      {"the exit door beside him", {1, 0, 0}, {0, 0, -1}, chair, {3, 0}},
      {"nothing in reach", {1, 0, 2}, {0, 0, -1}, chair, {0, 0}},
  };
  // Each row gets a new cab because the seat is moved. With the seat exactly at the chair's place
  // the two are level, and the chair must win.
  for (const auto& c : cases) {
    auto cab = furnished();
    cab->interior.seats[0].position = {c.seat.x, c.seat.y, c.seat.z};
    const EngineerTarget t = standing_at(c.feet, c.look).find_target(*cab, glm::mat4(1.0f));
    EXPECT_EQ(t.kind, c.target.kind) << c.name;
    EXPECT_EQ(t.index, c.target.index) << c.name;
  }

  // Seated, his own chair; on the ground, the nearest outer door within 2.5 m, in the world.
  auto cab = furnished();
  Engineer seated;
  seated.sit(0);
  EXPECT_EQ(seated.find_target(*cab, glm::mat4(1.0f)).kind, 1);
  // The cab stands 10 m along x, so door 0 is at x = 11.5 in the world. Without the shift, a
  // search that forgot the pose would still pass.
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  const struct {
    glm::vec3 feet;
    EngineerTarget target;
  } outside[] = {{{12.4f, 0, -0.2f}, {5, 0}},
                 {{12.4f, 0, 0.45f}, {5, 4}},
                 {{7.6f, 0, 1.5f}, {5, 3}},
                 {{12.4f, 0, -2.6f}, {0, 0}}};
  // The first point is about 0.92 m from door 0 and 1.14 m from leaf 4. At z = 0.45 that turns
  // round, 1.01 m against 0.90 m, and the leaf wins. The last is about 2.75 m from door 0, beyond
  // reach.
  for (const auto& o : outside) {
    Engineer e;
    e.place_outside(o.feet);
    const EngineerTarget t = e.find_target(*cab, pose);
    EXPECT_EQ(t.kind, o.target.kind) << o.feet.z;
    EXPECT_EQ(t.index, o.target.index) << o.feet.z;
  }
}

TEST(EngineerTargets, LeaningOutNeedsTheWindowOpenAndEnterWaitsUntilHeIsBack) {
  const English english;
  auto cab = furnished();
  Engineer e;
  e.sit(0);
  // Taken before anything moves, so that both the start of the lean and the return from it can be
  // compared with it exactly.
  const glm::vec3 seated_eye = e.eye_in_cab(*cab);
  const std::string desk = "Enter: stand up at the desk, Ctrl+Enter: step out to walk   ";
  const auto keys = [](bool num0, bool num1) {
    EngineerKeys k;
    k.num0 = num0;
    k.num1 = num1;
    return k;
  };
  // The result is an optional index, so 0 here means the first window was found, not that there is
  // none.
  EXPECT_EQ(e.head_out_window(*cab), 0u);
  EXPECT_EQ(e.target_prompt(*cab, {1, 0}), desk + key_label_num0() + ": open the window");

  // Refused, the key must not start a glide either: the blend stays at 1, its finished value.
  e.lean_out_keys(*cab, keys(false, true));
  EXPECT_FALSE(e.state().head_out) << "the window is closed";
  EXPECT_EQ(e.state().blend, 1.0f);

  e.lean_out_keys(*cab, keys(true, false));
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{60}));
  // An openable pane with a part counts as open by its position, not by its flag. The toggle only
  // sets it going, so the swing has to run before Num1 can be offered.
  cab->animate_doors(1.0f);
  EXPECT_EQ(e.target_prompt(*cab, {1, 0}),
            desk + key_label_num0() + ": close the window, " + key_label_num1() + ": head out");
  e.lean_out_keys(*cab, keys(false, true));
  EXPECT_TRUE(e.state().head_out);
  EXPECT_EQ(e.state().blend, 0.0f);
  // The blend is 0, yet eye_in_cab() already gives the place outside the window. It returns where
  // the glide ends, while blend_from holds where it began.
  EXPECT_EQ(e.state().blend_from, seated_eye);
  expect_near(e.eye_in_cab(*cab), {-1.8f, 1.7f, -1}, "out of the window");
  EXPECT_EQ(e.target_prompt(*cab, {1, 0}), desk + key_label_num1() + ": back into the cab");

  // Leaning out, Num0 leaves the window and Enter the desk alone.
  e.state_for_tests().blend = 1;
  e.lean_out_keys(*cab, keys(true, false));
  e.act_on_target(*cab, {1, 0}, pressed(true), 0, 0);
  e.act_on_target(*cab, {1, 0}, pressed(false, true), 0, 0);
  EXPECT_TRUE(cab->windows[0].open);
  EXPECT_TRUE(cab->take_events().empty());
  EXPECT_EQ(e.state().mode, kEngineerSeated);
  EXPECT_FALSE(e.state().at_desk);
  // The blend was set to 1 before these three calls, so finding it unchanged shows that none of
  // them started a glide.
  EXPECT_EQ(e.state().blend, 1.0f);

  // Num1 again brings the eye back from the window over the blend.
  e.lean_out_keys(*cab, keys(false, true));
  EXPECT_FALSE(e.state().head_out);
  EXPECT_EQ(e.state().blend, 0.0f);
  expect_near(e.state().blend_from, {-1.8f, 1.7f, -1}, "the blend starts at the window");
  EXPECT_EQ(e.eye_in_cab(*cab), seated_eye);

  // A chair by a window that cannot be opened offers no window keys; standing, none work.
  cab->interior.chairs[0].head_out_window = "fixed";
  // The name does find the window FIXED at index 1. It is turned down because it cannot be opened,
  // so the result is empty rather than 1.
  EXPECT_FALSE(e.head_out_window(*cab));
  EXPECT_EQ(e.target_prompt(*cab, {1, 0}), "Enter: stand up at the desk, Ctrl+Enter: step out to walk");
  cab->interior.chairs[0].head_out_window = "left";
  Engineer up = standing_at({0, 0, 0}, {0, 0, -1});
  // The window is still open from the steps above, so a Num0 that worked while standing would show
  // as a closed window, and a Num1 as a head out.
  up.lean_out_keys(*cab, keys(true, true));
  EXPECT_TRUE(cab->windows[0].open);
  EXPECT_FALSE(up.state().head_out);
}

// One engineer goes through the whole chain of chair, desk, chair, floor, seat, floor and chair.
// Each step relies on the state left by the one before, so the order of the calls matters.
TEST(EngineerTargets, SittingDownAndStandingUpGlideTheEyeFromWhereItWas) {
  auto cab = furnished();
  Engineer e;
  e.sit(0);
  const glm::vec3 seated_eye = e.eye_in_cab(*cab);
  // Offset and target are set together so that the lean is at rest. A lean of 0.1 m must end up in
  // the start of the glide, or the eye would jump by that much.
  e.state_for_tests().head_offset = e.state_for_tests().head_target = {0.1f, 0, 0};

  e.act_on_target(*cab, {1, 0}, pressed(true), 0, 0);
  EXPECT_TRUE(e.state().at_desk);
  EXPECT_EQ(e.state().desk_point, glm::vec3(-0.5f, 0, -1.4f))
      << "the cab has planes: the desk point as it stands";
  EXPECT_EQ(e.state().head_offset, glm::vec3(0.0f));
  EXPECT_EQ(e.state().blend, 0.0f);
  expect_near(e.state().blend_from, seated_eye + glm::vec3(0.1f, 0, 0),
              "the blend starts at the leaning eye");
  // At the desk the same key and target bring him down again: what Enter does on kind 1 depends on
  // at_desk.
  e.act_on_target(*cab, {1, 0}, pressed(true), 0, 0);
  EXPECT_FALSE(e.state().at_desk);

  e.state_for_tests().head_offset = e.state_for_tests().head_target = {0.1f, 0, 0};
  // Sitting down may have left the blend at 0. Setting it to 1 makes sure the 0 expected below
  // comes from stepping out.
  e.state_for_tests().blend = 1;
  e.act_on_target(*cab, {1, 0}, pressed(false, true), 0, 0);
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  expect_near(e.state().position, {0, 0, -1}, "on the floor at the step-out point");
  EXPECT_EQ(e.state().head_offset, glm::vec3(0.0f));
  EXPECT_EQ(e.state().head_target, glm::vec3(0.0f));
  EXPECT_EQ(e.state().blend, 0.0f);
  expect_near(e.state().blend_from, seated_eye + glm::vec3(0.1f, 0, 0),
              "the blend starts at the leaning eye");

  const glm::vec3 standing_eye = e.eye_in_cab(*cab);
  // The target is handed in directly, so no search or distance decides here. That is how he can
  // reach the seat from where he stands.
  e.act_on_target(*cab, {6, 0}, pressed(true), 0, 0);
  EXPECT_EQ(e.state().mode, kEngineerSeated);
  EXPECT_TRUE(e.state().in_seat);
  EXPECT_EQ(e.state().seat, 0u);
  // The glide from stepping out is still at blend 0 here. The new one starts at the eye's place on
  // the floor, where the old one was heading.
  EXPECT_EQ(e.state().blend_from, standing_eye);
  // In a seat there is no desk to stand at, so plain Enter already puts him on the floor, where a
  // chair needs Ctrl+Enter.
  e.act_on_target(*cab, {1, 0}, pressed(true), 0, 0);
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  EXPECT_FALSE(e.state().in_seat);
  expect_near(e.state().position, {0, 0, -0.5f}, "at the seat's stand-up point");

  e.act_on_target(*cab, {2, 0}, pressed(false, true), 0, 0);
  EXPECT_EQ(e.state().mode, kEngineerSeated);
  EXPECT_FALSE(e.state().in_seat);
  EXPECT_EQ(e.state().chair, 0u);
  EXPECT_EQ(e.state().blend, 0.0f);

  // A chair that does not exist stands him up at the cab's seat point.
  Engineer lost;
  // The cab has only chair 0. Leaving a chair whose index is past the list must still give him a
  // place to stand instead of reading beyond it.
  lost.sit(7);
  lost.act_on_target(*cab, {1, 7}, pressed(false, true), 0, 0);
  EXPECT_EQ(lost.state().mode, kEngineerStanding);
  EXPECT_EQ(lost.state().position.x, cab->seat.x);
  EXPECT_EQ(lost.state().position.z, cab->seat.z);
}

TEST(EngineerTargets, DoorsAndWindowsToggleAndTheDoorOntoTheCarAsksToGoOut) {
  auto cab = furnished();
  Engineer e = standing_at({0, 0, 2.5f}, {0, 0, 1});
  e.act_on_target(*cab, {3, 0}, pressed(true), 0, 0);
  EXPECT_TRUE(cab->doors[0].open);
  EXPECT_TRUE(cab->doors[4].open) << "the second leaf follows";
  // Leads to wagon1, so Ctrl+Enter acts as plain Enter would and leaves no request behind.
  e.act_on_target(*cab, {3, 2}, pressed(false, true), 0, 0);
  EXPECT_TRUE(cab->doors[2].open) << "Ctrl+Enter toggles a door that does not lead onto the car";
  EXPECT_EQ(e.state().pending.kind, 0);

  // The door onto the car's exterior is opened, but he does not move yet. Going out is left as a
  // pending request that carries the door's index and the place he stands.
  e.act_on_target(*cab, {3, 1}, pressed(false, true), 0, 0);
  EXPECT_TRUE(cab->door_is_open(1));
  EXPECT_EQ(e.state().pending.kind, 2);
  EXPECT_EQ(e.state().pending.index, 1u);
  EXPECT_TRUE(e.state().pending.with_door);
  EXPECT_EQ(e.state().pending.point, e.state().position);
  // Clears the first request before the second press, which finds the door already open.
  e.state_for_tests().pending = {};
  e.act_on_target(*cab, {3, 1}, pressed(false, true), 0, 0);
  EXPECT_TRUE(cab->door_is_open(1)) << "an open door stays open on the way out";
  // One 48 each for doors 0, 2 and 1. The second leaf adds none of its own, and the second press
  // on door 1 adds neither a 48 nor the 49 of a closing door. Reading the events also empties the
  // queue for the check at the end.
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48, 48, 48}));

  e.act_on_target(*cab, {7, 0}, pressed(true), 0, 0);
  EXPECT_TRUE(cab->windows[0].open);

  // Out of range, or no key: nothing.
  for (const std::int32_t kind : {1, 2, 3, 5, 6, 7}) {
    e.act_on_target(*cab, {kind, 99}, pressed(true, true), 0, 0);
    e.act_on_target(*cab, {kind, 0}, pressed(false), 0, 0);
  }
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{60}));
}

TEST(EngineerTargets, APassengerDoorSeenFromTheGroundOpensOnlyFromTheCab) {
  const English english;
  auto cab = furnished();
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  Engineer e;
  e.place_outside({7.6f, 0, 1.5f});
  const EngineerTarget t = e.find_target(*cab, pose);
  ASSERT_EQ(t.kind, 5);
  ASSERT_EQ(t.index, 3u);
  const std::string closed = "The passenger doors are opened from the driver's cab.";
  EXPECT_EQ(e.target_prompt(*cab, t), closed);
  EXPECT_EQ(outer_door_prompt(*cab, 3), closed);
  e.act_on_target(*cab, t, pressed(true), 0, 0);
  e.act_on_target(*cab, t, pressed(false, true), 0, 0);
  e.act_on_target(*cab, t, pressed(true, false, true), 0, 0);
  EXPECT_EQ(e.state().mode, kEngineerOnGround);
  EXPECT_FALSE(cab->doors[3].open);
  EXPECT_EQ(e.target_prompt(*cab, t), closed);

  // open_door() works although can_be_opened is false; that flag only holds back his own keys.
  // Once open, the door can be climbed through but the prompt offers no closing.
  cab->open_door(3);  // from the driver's cab
  EXPECT_EQ(e.target_prompt(*cab, t), "Ctrl+Enter: climb in");
  // Shift+Enter climbs in here just as Ctrl+Enter would. The last two numbers settle his view: 1.5
  // - 0.25 gives the yaw offset of 1.25 checked below.
  e.act_on_target(*cab, t, pressed(true, false, true), 1.5f, 0.25f);  // Shift+Enter
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  expect_near(e.state().position, {-1.05f, 0, 1.5f}, "0.45 m inside the opening, on the floor");
  EXPECT_EQ(e.state().yaw_offset, 1.25f);
  // Coming in from the ground does not glide: the blend stays finished.
  EXPECT_EQ(e.state().blend, 1.0f);
}

TEST(EngineerTargets, EveryPromptSaysWhatTheKeysDo) {
  const English english;
  // The engineer is seated in every row; except for kind 1 the text follows the target, not his
  // place. For a closed door the second connection picks the ending: exterior to walk out, wagon1
  // to the next section, room none.
  const struct {
    const char* name;
    std::function<void(CabView&, Engineer&)> set;
    EngineerTarget target;
    std::string prompt;
  } cases[] = {
      {"in a seat",
       [](CabView&, Engineer& e) { e.state_for_tests().in_seat = true; },
       {1, 0},
       std::string("Enter: stand up   ") + key_label_num0() + ": open the window"},
      {"at the desk, no window",
       [](CabView& c, Engineer& e) {
         // Clearing the window's name is what removes the Num keys from the expected text.
         e.state_for_tests().at_desk = true;
         c.interior.chairs[0].head_out_window.clear();
       },
       {1, 0},
       "Enter: sit down, Ctrl+Enter: step out to walk"},
      {"a chair nearby", nullptr, {2, 0}, "Enter: sit down"},
      {"a seat in view", nullptr, {6, 0}, "Enter: sit down"},
      {"onto the car, closed", nullptr, {3, 1}, "Enter: open the door, Ctrl+Enter: go out"},
      {"onto the car, open",
       [](CabView& c, Engineer&) { c.open_door(1); },
       {3, 1},
       "Enter: close the door, Ctrl+Enter: go out"},
      {"an open door", [](CabView& c, Engineer&) { c.open_door(2); }, {3, 2}, "Enter: close the door"},
      {"a closed exit door", nullptr, {3, 0}, "Enter: open the door (then walk out)"},
      {"a closed passage door", nullptr, {3, 2}, "Enter: open the door (then on to the next section)"},
      {"a closed door elsewhere",
       [](CabView& c, Engineer&) { c.interior.doors[2].connects[1] = "room"; },
       {3, 2},
       "Enter: open the door"},
      {"an outer door, closed", nullptr, {5, 0}, "Enter: open the door, Ctrl+Enter: climb in"},
      {"an outer door, open",
       [](CabView& c, Engineer&) { c.toggle_door(0); },
       {5, 0},
       "Enter: close the door, Ctrl+Enter: climb in"},
      {"a closed window", nullptr, {7, 0}, "Enter: open the window"},
      {"an open window",
       [](CabView& c, Engineer&) { c.windows[0].position = 0.95f; },
       {7, 0},
       "Enter: close the window"},
      {"a window without a part", nullptr, {7, 1}, "Enter: close the window"},
      {"no target", nullptr, {0, 0}, ""},
      {"a door out of range", nullptr, {3, 99}, ""},
      {"an outer door out of range", nullptr, {5, 99}, ""},
      {"a window out of range", nullptr, {7, 99}, ""},
  };
  // A row without a set function uses the cab as furnished. Window 1 then has no part and counts
  // as open, which is why its prompt offers to close it.
  for (const auto& c : cases) {
    auto cab = furnished();
    Engineer e;
    e.sit(0);
    if (c.set) c.set(*cab, e);
    EXPECT_EQ(e.target_prompt(*cab, c.target), c.prompt) << c.name;
  }
}

// A cab without interior planes whose floor is its shape: a slab with its top at 0.3 m; its
// door "RIGHT" has a node, "GLASS" none.
TEST(EngineerTargets, OnAShapesFloorTheDeskAndTheStepInsideFindItAndAFixedDoorOnlyLetsIn) {
  const English english;
  formats::ShapeModel shape;
  testing::add_node(shape, "FLOOR", -1, glm::vec3(0), {-1.5f, -0.1f, -3}, {1.5f, 0.3f, 3});
  testing::add_node(shape, "RIGHT", 0, glm::vec3(1.5f, 1, 0), glm::vec3(-0.02f), glm::vec3(0.02f));
  formats::InteriorDetails interior;
  formats::InteriorDetails::Chair chair;
  // The point lies at 0.6 m, above the slab. With no planes to go by, the height is taken from the
  // shape, so the desk point must come down to 0.3 m while x and z stay.
  chair.pos2 = {0.5f, 0.6f, -1};
  interior.chairs = {chair};
  interior.doors = {door("RIGHT", "exterior", {1.5f, 1.25f, 0}),
                    door("GLASS", "exterior", {-1.5f, 1.25f, 0})};
  auto cab = testing::cab_over(shape, interior);
  // The floor and the fixed doors are both found through the geometry, so nothing below would mean
  // anything without it.
  ASSERT_TRUE(cab->geometry);

  Engineer e;
  e.sit(0);
  e.act_on_target(*cab, {1, 0}, pressed(true), 0, 0);
  expect_near(e.state().desk_point, {0.5f, 0.3f, -1}, "the desk point on the slab");

  EXPECT_FALSE(cab->door_fixed(0));
  // A door is fixed when the shape has no node of its name to move. Its prompt therefore offers
  // climbing in but no opening.
  EXPECT_TRUE(cab->door_fixed(1));
  EXPECT_EQ(outer_door_prompt(*cab, 1), "Ctrl+Enter: climb in");
  Engineer outside;
  outside.place_outside({-2.4f, 0, 0});
  outside.act_on_target(*cab, {5, 1}, pressed(true), 0, 0);
  EXPECT_TRUE(cab->take_events().empty()) << "a fixed door is not toggled";
  // Climbing in opens even the fixed door and queues its 48. He lands at -1.5 + 0.45 = -1.05
  // across and at the slab's 0.3 m.
  outside.act_on_target(*cab, {5, 1}, pressed(false, true), 0, 0);
  expect_near(outside.state().position, {-1.05f, 0.3f, 0}, "inside the glass door on the slab");
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48})) << "it can be opened, so it is";

  Engineer right;
  right.place_outside({2.4f, 0, 0});
  right.step_inside_door(*cab, 0);
  EXPECT_EQ(right.state().mode, kEngineerStanding);
  expect_near(right.state().position, {1.05f, 0.3f, 0}, "inside the right door on the slab");
  EXPECT_TRUE(cab->doors[0].open);
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48}));
}

TEST(EngineerTargets, SteppingInsideOpensTheDoorAndLandsOnTheFloorWithin) {
  auto cab = furnished();
  Engineer e;
  e.place_outside({2.4f, 0, 0});
  // Set beforehand so that the check below shows stepping inside clears it.
  e.state_for_tests().head_out = true;
  e.step_inside_door(*cab, 0);
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  expect_near(e.state().position, {1.05f, 0, 0}, "0.45 m inside the right door");
  EXPECT_TRUE(cab->doors[0].open);
  EXPECT_FALSE(e.state().head_out);
  EXPECT_FALSE(e.state().reanchor_view);

  Engineer through;
  through.place_outside({0, 0, 0});
  through.state_for_tests().view_anchored = false;
  // Unlike step_inside_door(), this way in asks for the view to be anchored anew. From the door at
  // z = -2.9 he lands 0.45 m towards the middle of the cab, at -2.45.
  through.enter_through_door(*cab, 2);
  expect_near(through.state().position, {0, 0, -2.45f}, "0.45 m behind the passage door");
  EXPECT_TRUE(through.state().reanchor_view);
  EXPECT_TRUE(through.state().view_anchored);

  // A door that does not exist leaves him outside.
  Engineer lost;
  lost.place_outside({5, 0, 5});
  lost.step_inside_door(*cab, 99);
  lost.enter_through_door(*cab, 99);
  EXPECT_EQ(lost.state().mode, kEngineerOnGround);
  EXPECT_EQ(lost.state().position, glm::vec3(5, 0, 5));
}

TEST(EngineerTargets, TogglesQueueTheirTriggersAndTellWhatIsOpen) {
  auto cab = furnished();
  // Toggling a leaf acts on its root, so both move and only one 48 is queued. Toggling the root
  // next closes both with one 49.
  cab->toggle_door(4);  // the second leaf: its root moves
  EXPECT_TRUE(cab->doors[0].open);
  EXPECT_TRUE(cab->doors[4].open);
  cab->toggle_door(0);
  EXPECT_FALSE(cab->doors[4].open);
  // A trigger of 0 queues nothing, yet the door still opens. Window 1, with no triggers at all,
  // behaves the same way.
  cab->interior.doors[2].sms_triggers = {0, 0};
  cab->toggle_door(2);
  cab->toggle_window(0);
  cab->toggle_window(0);
  cab->toggle_window(1);  // no triggers
  cab->toggle_door(99);
  cab->toggle_window(99);
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48, 49, 60, 61}));
  EXPECT_TRUE(cab->doors[2].open);
  EXPECT_TRUE(cab->windows[1].open);

  EXPECT_FALSE(cab->door_fixed(0)) << "nothing is fixed before the geometry is there";
  // Two toggles have left the window's own flag closed, so these answers come from part and
  // position alone. Without a part it is always open; with one it opens at 0.95 of its travel, and
  // 0.94 is not enough.
  const struct {
    std::int32_t part;
    float position;
    bool open;
  } windows[] = {{-1, 0, true}, {5, 0.94f, false}, {5, 0.95f, true}};
  for (const auto& w : windows) {
    cab->windows[0].part = w.part;
    cab->windows[0].position = w.position;
    EXPECT_EQ(cab->window_open(0), w.open) << w.part << " " << w.position;
  }
  EXPECT_FALSE(cab->window_open(99));
}

TEST(EngineerTargets, TheDemoCabHasOneOuterDoorPointBesideItsRightDoor) {
  testing::DemoView demo;
  // An id of 0 means the train was not placed, and without a driven unit there would be no cab to
  // ask.
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  demo.view->view_driven_cab();
  ASSERT_TRUE(demo.view->cabs.driven());
  const auto points = demo.view->cabs.driven()->outer_door_points();
  ASSERT_EQ(points.size(), 1u) << "the second leaf has no position of its own";
  EXPECT_EQ(points[0].id, 0u);
  expect_near(points[0].point, {2.2f, 0, 3.2f}, "0.9 m outside the door at the ground");
}

}  // namespace
}  // namespace tarvelo::viewer
