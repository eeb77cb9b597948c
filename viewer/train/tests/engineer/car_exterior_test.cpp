// The engineer over a car's exterior, on a hand-made boxcar standing turned in the world: the
// ladder's prompt and the climb down it, the steps off the roof's edges and sides, door areas
// that open, the ends of his paths, and descriptions whose points are not numbers.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using Details = formats::ExteriorDetails;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Puts the text table in English for one test's scope, so prompts can be compared with literal
// strings. The destructor sets language 0 rather than whatever was set before, so nesting two of
// these would end English early.
struct English {
  English() { set_language(1); }
  ~English() { set_language(0); }
};

// A flat world with its floor at height 0 everywhere, where nothing blocks and each box step
// reaches its target. The movement in these tests therefore depends on the car's own description
// alone.
struct NoWorld : WalkProbes {
  std::optional<float> floor(glm::vec3) override { return 0.0f; }
  bool blocked(glm::vec3, glm::vec3) override { return false; }
  BoxStep box_step(glm::vec3, glm::vec3 to, float) override { return {to, false, {}}; }
};

// The six numbers are two opposite corners, x y z each. Both corners share the height 3.8, so the
// roof is level, and the default half width of 1.45 matches the 2.9 m car of outside_of.
Details::Plane plane(float z0, float z1, bool exit, bool front, bool back, float half_width = 1.45f) {
  Details::Plane p;
  p.numbers = {-half_width, 3.8f, z0, half_width, 3.8f, z1};
  p.exit = exit;
  p.wagon_front = front;
  p.wagon_back = back;
  return p;
}

// The trajectory runs from the foot beside the car, up past the roof's edge and then inwards onto
// the roof, about 3.71 m and 0.46 m. The position is a separate point halfway up, and reach is
// measured from it, not from either end.
Details::Ladder roof_ladder() {
  Details::Ladder l;
  l.connects = {"exterior", "roof"};
  l.position = {1.55f, 2.4f, 4.6f};
  l.radius = 3.5f;
  l.trajectory = {{1.8f, 0.2f, 4.6f, 0}, {1.55f, 3.9f, 4.6f, 0}, {1.1f, 3.8f, 4.6f, 0}};
  return l;
}

// The demo's boxcar: a roof in two halves and a ladder at a front corner.
Details boxcar() {
  // The halves overlap by 0.1 m around z = 0. A plane's own edge counts as off it, so halves that
  // merely met would leave a line with no roof. Only the rear half is an exit, and each half links
  // to its own end of the car.
  Details d;
  d.planes = {plane(-0.05f, 5.0f, false, true, false), plane(-5.0f, 0.05f, true, false, true)};
  d.ladders = {roof_ladder()};
  return d;
}

// Standing turned a quarter round, off the origin: a frame mix-up shows.
CarOutside outside_of(Details details) {
  // The pose turns first and then moves, so a car point (x, y, z) lands at (5 + z, 0.5 + y, -30 -
  // x) in the world. The ladder's foot (1.8, 0.2, 4.6), for example, stands at (9.6, 0.7, -31.8).
  // The door check and the cab floor are left unset; tests that need a cab floor add it.
  CarOutside car;
  car.details = std::make_shared<const Details>(std::move(details));
  car.pose = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0.5f, -30)),
                         std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0));
  // Leaving by the side depends on this width: 0.4 of 2.9 m is 1.16 m from the middle line.
  car.width = 2.9f;
  return car;
}

// The fourth component of 1 makes the pose's translation apply, so this is for points and not for
// directions.
glm::vec3 world(const CarOutside& car, glm::vec3 p) { return glm::vec3(car.pose * glm::vec4(p, 1.0f)); }

// Yaw 0 looks along -z and a positive pitch looks down, hence the minus signs. The eye and the
// point must differ, or the normalised direction is not a number.
void look_at(ViewerCamera& camera, glm::vec3 eye, glm::vec3 point) {
  const glm::vec3 d = glm::normalize(point - eye);
  camera.flying = true;
  camera.fly_position = eye;
  camera.yaw = std::atan2(-d.x, -d.z);
  camera.pitch = std::asin(-d.y);
}

// A short ladder down from (0, 0.5, 0) to a foot at `foot`.
Details::Ladder step_down(float foot) {
  // The far end lies 1 m away along z, so for someone standing at (0, 0.5, 0) the first point is
  // clearly the near end, and only the height of `foot` varies.
  Details::Ladder l;
  l.trajectory = {{0, 0.5f, 0, 0}, {0, foot, 1, 0}};
  return l;
}

TEST(CarExterior, TheLadderPromptPointsAtItsFarEnd) {
  const English english;
  Details d;
  // The order matters, as the cases name ladders by index: 1 has no trajectory, 2 and 3 end 0.32 m
  // and 0.28 m below the start, and index 4 is past the end. Those two drops bracket the limit
  // beyond which the far end counts as down.
  d.ladders = {roof_ladder(), Details::Ladder{}, step_down(0.18f), step_down(0.22f)};
  const struct {
    const char* name;
    std::size_t ladder;
    glm::vec3 feet;
    const char* prompt;
  } cases[] = {
      {"at its foot", 0, {1.8f, 0.0f, 4.6f}, "Ctrl+Enter: climb up"},
      {"on the roof", 0, {1.1f, 3.8f, 4.4f}, "Ctrl+Enter: climb down"},
      {"a far end 0.32 m below", 2, {0, 0.5f, 0}, "Ctrl+Enter: climb down"},
      {"a far end 0.28 m below", 3, {0, 0.5f, 0}, "Ctrl+Enter: climb up"},
      {"no points", 1, {0, 0, 0}, ""},
      {"no such ladder", 4, {0, 0, 0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ladder_prompt(d, c.ladder, c.feet), c.prompt) << c.name;
}

TEST(CarExterior, ALadderIsInReachWithinItsRadiusAndInView) {
  const CarOutside car = outside_of(boxcar());
  const glm::vec3 anchor = world(car, {1.55f, 2.4f, 4.6f});
  // An eye 1 m out and 0.9 m below the anchor is about 1.35 m away, well inside the 3.5 m radius,
  // so only the direction of the look decides. The far case stands 3.55 m away and looks straight
  // at the anchor, so only the radius can refuse it.
  const glm::vec3 beside = world(car, {2.55f, 1.5f, 4.6f});
  const glm::vec3 at_it = glm::normalize(anchor - beside);
  const struct {
    const char* name;
    glm::vec3 eye, look;
    bool found;
  } cases[] = {
      {"beside it, looking at it", beside, at_it, true},
      {"beside it, looking away", beside, -at_it, false},
      {"within 0.3 m, looking away", anchor + glm::vec3(0.2f, 0, 0), -at_it, true},
      {"beyond its radius", world(car, {5.1f, 2.4f, 4.6f}),
       glm::normalize(anchor - world(car, {5.1f, 2.4f, 4.6f})), false},
  };
  for (const auto& c : cases) {
    const std::optional<ReachablePlace> place = nearest_reachable_place(car, c.eye, c.look);
    EXPECT_EQ(place.has_value(), c.found) << c.name;
    if (place) {
      EXPECT_NEAR(place->distance, glm::distance(anchor, c.eye), 1e-4f) << c.name;
    }
  }
}

// One step of 0.1 m from `from` along `delta` on a roof of these planes: where it leads.
TEST(CarExterior, StepsOffTheRoofAskForTheNextCarOrLeaveItBySide) {
  // A pending kind of 3 asks for a move to a neighbouring car, with direction 1 for the front and
  // -1 for the rear; 0 asks for nothing. In these cases to_ground follows the exit flag of the
  // plane he leaves. The last two cases differ in where the side step ends: 1.05 m is inside the
  // 1.16 m limit and still asks for a car, while 1.5 m is beyond it and drops him.
  const struct {
    const char* name;
    std::vector<Details::Plane> planes;
    glm::vec3 from, delta;
    std::int32_t kind, direction;
    bool to_ground, blocked;
    EngineerMode mode;
  } cases[] = {
      {"the front half, off its front",
       boxcar().planes,
       {0, 3.8f, 4.95f},
       {0, 0, 0.1f},
       3,
       1,
       false,
       true,
       kEngineerOnCar},
      {"the rear half, an exit, off its rear",
       boxcar().planes,
       {0, 3.8f, -4.95f},
       {0, 0, -0.1f},
       3,
       -1,
       true,
       true,
       kEngineerOnCar},
      // Both links: the edge crossed tells the way, not the front link alone.
      {"both links, off the rear",
       {plane(-5, 5, false, true, true)},
       {0, 3.8f, -4.95f},
       {0, 0, -0.1f},
       3,
       -1,
       false,
       true,
       kEngineerOnCar},
      {"both links, off the front",
       {plane(-5, 5, false, true, true)},
       {0, 3.8f, 4.95f},
       {0, 0, 0.1f},
       3,
       1,
       false,
       true,
       kEngineerOnCar},
      {"a linked roof's side still asks for the next car",
       boxcar().planes,
       {1.4f, 3.8f, 2},
       {0.1f, 0, 0},
       3,
       1,
       false,
       true,
       kEngineerOnCar},
      {"no link and no exit: the edge holds him",
       {plane(-5, 5, false, false, false)},
       {0, 3.8f, 4.95f},
       {0, 0, 0.1f},
       0,
       0,
       false,
       true,
       kEngineerOnCar},
      {"an exit without links, off its end",
       {plane(-5, 5, true, false, false)},
       {0, 3.8f, 4.95f},
       {0, 0, 0.1f},
       3,
       1,
       true,
       true,
       kEngineerOnCar},
      {"an exit, off its side within 0.4 of the width",
       {plane(-5, 5, true, false, false, 1.0f)},
       {0.95f, 3.8f, -2},
       {0.1f, 0, 0},
       3,
       -1,
       true,
       true,
       kEngineerOnCar},
      {"an exit, off its side beyond 0.4 of the width",
       {plane(-5, 5, true, false, false)},
       {1.4f, 3.8f, 2},
       {0.1f, 0, 0},
       0,
       0,
       false,
       false,
       kEngineerOnGround},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Details d;
    d.planes = c.planes;
    const CarOutside car = outside_of(d);
    Engineer e;
    e.go_onto_car(car, c.from, std::nullopt);
    // Kind 1 is a roof plane. If he did not start on one, the step would test something else, so
    // the case stops here.
    ASSERT_EQ(e.state().surface.kind, 1);
    e.step_on_car(car, c.delta);
    EXPECT_EQ(e.state().pending.kind, c.kind);
    EXPECT_EQ(e.state().pending.direction, c.direction);
    EXPECT_EQ(e.state().pending.to_ground, c.to_ground);
    EXPECT_EQ(e.state().blocked, c.blocked);
    EXPECT_EQ(e.state().mode, c.mode);
    const glm::vec3 target = c.from + c.delta;
    if (c.kind == 3) {
      // Exact equality holds because the target is the same float addition of start and step, with
      // no trip through the world frame.
      EXPECT_EQ(e.state().pending.point, target) << "asked for at the step's end, car frame";
      EXPECT_EQ(e.state().position, c.from) << "he stays until the move is made";
    }
    // The position changes frame with the mode: car coordinates while he is on the car, world
    // coordinates on the ground. The step to (1.5, 3.8, 2) must therefore read (7, 4.3, -31.5).
    if (c.mode == kEngineerOnGround) {
      // Off the side he drops from the roof's height at the world point of the step.
      const glm::vec3 expected = world(car, target);
      EXPECT_LT(glm::distance(e.state().position, expected), 1e-4f);
      EXPECT_GT(e.state().fall_speed, 0.0f);
      EXPECT_FALSE(e.state().ground.has_value());
      EXPECT_FALSE(e.state().path.active);
    }
  }
}

TEST(CarExterior, SurfacesUnderAPoint) {
  Details d;
  Details::Plane slope;
  // The height runs from the first corner to the second along z: 1.5 at z = 2 and 1.25 at z = 1.
  // The allowance below is taken from the lower corner, not from the slope overhead, so at z = 1 a
  // point at 0.96 is lifted to 1.25 while one at 0.94 misses.
  slope.numbers = {-1, 1.0f, 0, 1, 2.0f, 4};  // rising 1 m over 4 m of z
  d.planes = {slope};
  // A ledge is a line, here from z = -2 to 2, that catches points within 0.3 m. Past its end the
  // nearest point is the end itself, so z = 2.2 comes back to z = 2.
  d.ledges = {{{3, 1, -2, 0}, {3, 1, 2, 0}}};
  // An empty function is enough as the door check, since these details have no doors; calling it
  // would throw.
  const std::function<bool(std::size_t)> any;
  const struct {
    const char* name;
    glm::vec3 p;
    std::int32_t kind;
    glm::vec3 at;
  } cases[] = {
      {"on the slope, its height along z", {0, 1.5f, 2}, 1, {0, 1.5f, 2}},
      {"just below the lower corner still stands on it", {0, 0.96f, 1}, 1, {0, 1.25f, 1}},
      {"too far below it", {0, 0.94f, 1}, 0, {}},
      {"on its edge is off it", {1, 1.5f, 2}, 0, {}},
      {"beside the ledge", {3.2f, 1.1f, 0.5f}, 2, {3, 1, 0.5f}},
      {"past the ledge's end, within reach of it", {3, 1, 2.2f}, 2, {3, 1, 2}},
      {"just beyond 0.3 m from the ledge", {3.31f, 1, 0}, 0, {}},
  };
  for (const auto& c : cases) {
    const SurfaceHit hit = surface_at(d, any, c.p);
    EXPECT_EQ(hit.kind, c.kind) << c.name;
    // A miss has no point to compare, and after a wrong kind the distance would only add noise to
    // the failure.
    if (hit.kind == c.kind && c.kind != 0) {
      EXPECT_LT(glm::distance(hit.point, c.at), 1e-5f) << c.name;
    }
  }
}

// A step out over the car's side onto a door's walk area, whose door hangs on a parent door.
Details stepped_car() {
  Details d;
  d.planes = {plane(-5, 5, false, false, false)};
  Details::Door parent;
  parent.name = "DOOR";
  parent.connects = {"exterior", ""};
  Details::Door step;
  step.name = "STEP";
  step.connects = {"exterior", ""};
  step.has_plane = true;
  // The area overlaps the roof by 0.05 m and lies 0.1 m lower. A step from x = 1.35 to 1.45
  // therefore ends on the roof's edge, which is already off the roof, and inside the door's area.
  step.plane.numbers = {1.4f, 3.7f, 1, 2.0f, 3.7f, 2};
  // An index into the same door list: the step's own door is never given an opening, so whether
  // its area is open comes from door 0.
  step.parent_object = 0;
  d.doors = {parent, step};
  return d;
}

TEST(CarExterior, AClosedDoorsAreaIsNoSurfaceUntilItsParentOpensToSixTenths) {
  DemoView demo;
  ASSERT_NE(demo.place("Demo_Goods", 80), 0u);
  auto& car = demo.view->player_unit().cars[1];
  car.details.exterior = std::make_shared<const Details>(stepped_car());
  CarShapeDetails::Door door;
  door.index = 0;
  car.details.doors = {door};
  const glm::vec3 on_step(1.6f, 3.7f, 1.5f);
  // Each pair is the parent's opening and the surface kind expected, where 3 is a door area. The
  // roof has no link and no exit, so with the area closed the same step is held.
  for (const auto& [opening, kind] : {std::pair{0.0f, 0}, {0.59f, 0}, {0.6f, 3}, {1.0f, 3}}) {
    car.details.doors[0].opening = opening;
    const std::optional<CarOutside> outside = demo.view->car_outside(0, 1, false);
    ASSERT_TRUE(outside);
    EXPECT_EQ(surface_at(*outside->details, outside->door, on_step).kind, kind) << opening;
    // Walking out over the roof's side: onto the step once it is open, else held at the edge.
    Engineer e;
    e.go_onto_car(*outside, {1.35f, 3.8f, 1.5f}, std::nullopt);
    e.step_on_car(*outside, {0.1f, 0, 0});
    EXPECT_EQ(e.state().surface.kind, kind == 3 ? 3 : 1) << opening;
    EXPECT_EQ(e.state().blocked, kind == 0) << opening;
    EXPECT_FLOAT_EQ(e.state().position.y, 3.8f) << "a door area keeps his height";
  }
  // A door whose parents loop still gets an answer; a door the details lack is no way through.
  Details looped = stepped_car();
  // Doors 0 and 1 now name each other as parent, so a lookup that followed parents without a limit
  // would never return.
  looped.doors[0].parent_object = 1;
  car.details.exterior = std::make_shared<const Details>(looped);
  const std::optional<CarOutside> outside = demo.view->car_outside(0, 1, false);
  ASSERT_TRUE(outside);
  // The opening is still 1.0 from the loop's last pass, which is why the answer is yes.
  EXPECT_TRUE(outside->door(1));
  EXPECT_FALSE(outside->door(2));
  EXPECT_EQ(outside->width, 2.9f) << "the wagon's own width";
  EXPECT_FALSE(outside->cab_floor) << "asked for without its cab";
  // A car without exterior details has no outside.
  EXPECT_FALSE(demo.view->car_outside(0, 3, false));
  EXPECT_FALSE(demo.view->car_outside(0, 9, false));
}

TEST(CarExterior, FromTheRoofHeClimbsDownTheLadderOntoTheGround) {
  const English english;
  DemoView demo;
  const CarOutside car = outside_of(boxcar());
  NoWorld probes;
  ViewerCamera camera;
  Engineer e;
  // He stands 0.2 m from the ladder's roof end, so the climb starts there and leads down to the
  // foot.
  e.go_onto_car(car, {1.1f, 3.8f, 4.4f}, std::nullopt);
  look_at(camera, world(car, {1.1f, 3.8f + e.state().eye_height, 4.4f}), world(car, {1.55f, 2.4f, 4.6f}));
  // A frame without keys offers the prompt but must not start the climb or move the eye.
  e.update_passage(car, {}, probes, 0.02f, camera);
  EXPECT_EQ(e.state().prompt, "Ctrl+Enter: climb down");
  EXPECT_LT(glm::distance(camera.eye(), world(car, {1.1f, 3.8f + e.state().eye_height, 4.4f})), 1e-4f);
  EngineerKeys keys;
  keys.ctrl_enter = true;
  e.update_passage(car, keys, probes, 0.02f, camera);
  ASSERT_TRUE(e.state().path.active);
  EXPECT_EQ(e.state().path_end, "exterior");
  int frames = 0;
  // The limit of 500 frames, 10 s, ends the test if the climb never finishes; about 137 frames are
  // expected.
  while (e.state().mode == kEngineerOnCar && frames < 500) {
    e.update_passage(car, {}, probes, 0.02f, camera);
    ++frames;
  }
  ASSERT_EQ(e.state().mode, kEngineerOnGround);
  // 0.2 + 0.46 + 3.71 m along the ladder at 1.6 m/s, and a frame at each of its points.
  EXPECT_NEAR(static_cast<float>(frames) * 0.02f, 4.37f / 1.6f, 0.1f);
  EXPECT_LT(glm::distance(e.state().position, world(car, {1.8f, 0.2f, 4.6f})), 0.021f)
      << "at the ladder's foot";
  // The foot is 0.7 m up in the world while the floor of NoWorld is at 0, so he still has a fall
  // to make.
  EXPECT_GT(e.state().fall_speed, 0.0f);
  EXPECT_EQ(e.state().path_end, "");
  EXPECT_LT(glm::distance(camera.eye(), e.state().position + glm::vec3(0, e.state().eye_height, 0)), 1e-4f);
}

TEST(CarExterior, ThePathsEndsLeadWhereTheyAreNamed) {
  const CarOutside car = outside_of(boxcar());
  NoWorld probes;
  const glm::vec3 feet(0.5f, 3.8f, 2);
  const struct {
    const char* end;
    std::int32_t pending, direction;
    EngineerMode mode;
    std::int32_t surface;
  } cases[] = {
      {"exterior", 0, 0, kEngineerOnGround, 0}, {"interior", 1, 0, kEngineerOnCar, 0},
      {"wagon_front", 3, 1, kEngineerOnCar, 0}, {"wagon_back", 3, -1, kEngineerOnCar, 0},
      {"ext_wag", 0, 0, kEngineerOnCar, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Engineer e;
    e.go_onto_car(car, feet, std::nullopt);
    // The surface is cleared first, so a kind of 1 afterwards can only come from finish_path
    // looking it up again, which only "ext_wag" does here.
    e.state_for_tests().surface = SurfaceHit{};
    e.state_for_tests().path_end = c.end;
    // The door is set for every end, but only "interior" hands it on, as the pending move's index.
    // All ends must reset it to -1.
    e.state_for_tests().path_door = 2;
    e.state_for_tests().fall_speed = 1;
    e.finish_path(&car, probes);
    EXPECT_EQ(e.state().path_end, "");
    EXPECT_EQ(e.state().path_door, -1);
    EXPECT_EQ(e.state().mode, c.mode);
    EXPECT_EQ(e.state().pending.kind, c.pending);
    EXPECT_EQ(e.state().pending.direction, c.direction);
    EXPECT_EQ(e.state().surface.kind, c.surface);
    if (c.pending != 0) {
      EXPECT_EQ(e.state().pending.point, feet);
    }
    if (c.pending == 1) {
      EXPECT_EQ(e.state().pending.index, 2u) << "through the path's door";
    }
    if (c.mode == kEngineerOnGround) {
      EXPECT_LT(glm::distance(e.state().position, world(car, feet)), 1e-4f);
    }
  }
  // On the ground a path's end only hands over where it led.
  Engineer e;
  e.place_outside({0, 0, 0});
  e.state_for_tests().path_end = "interior";
  e.finish_path(nullptr, probes);
  EXPECT_EQ(e.state().pending.kind, 0);
  EXPECT_EQ(e.state().path_end, "");
}

TEST(CarExterior, OverADoorAreaIntoTheCabAndOutByADoorsTrajectory) {
  Details d = stepped_car();
  // Leading to the interior makes a step from this area onto the cab's floor follow the door's
  // trajectory, and without a parent no other door decides whether it is open.
  d.doors[1].connects = {"interior", ""};
  d.doors[1].parent_object = -1;
  d.doors[1].trajectory = {{1.6f, 3.7f, 2.3f, 0}, {1.6f, 3.7f, 2.8f, 0}};
  CarOutside car = outside_of(d);
  // The cab's floor begins where the area ends, at z = 2. A step of 0.6 from z = 1.5 reaches 2.1
  // and finds it; the opposite step reaches 0.9, off the area and with no floor.
  car.cab_floor = [](glm::vec3 p) { return p.z > 2.0f; };
  NoWorld probes;
  Engineer e;
  e.go_onto_car(car, {1.6f, 3.7f, 1.5f}, std::nullopt);
  ASSERT_EQ(e.state().surface.kind, 3);
  // Towards the cab's floor: the door's trajectory, and at its end the move inside by that door.
  e.step_on_car(car, {0, 0, 0.6f});
  ASSERT_TRUE(e.state().path.active);
  EXPECT_EQ(e.state().path_end, "interior");
  EXPECT_EQ(e.state().path_door, 1);
  // The path is advanced by hand, so finish_path runs exactly once, below. The way is 0.8 m to the
  // first point and 0.5 m along the trajectory, some 41 steps of 0.032 m, well under the limit of
  // 200.
  for (int i = 0; i < 200 && e.state_for_tests().path.advance(e.state_for_tests().position, 0.02f, 1.6f);
       ++i) {
  }
  e.finish_path(&car, probes);
  EXPECT_EQ(e.state().pending.kind, 1);
  EXPECT_EQ(e.state().pending.index, 1u);
  // Off the area where the cab has no floor, beyond 0.4 of the width: off the car's side.
  Engineer off;
  off.go_onto_car(car, {1.6f, 3.7f, 1.5f}, std::nullopt);
  // At x = 1.6 he is outside the roof's 1.45 edge as well as the 1.16 m limit, so neither the roof
  // nor the next car can take him.
  off.step_on_car(car, {0, 0, -0.6f});
  EXPECT_EQ(off.state().mode, kEngineerOnGround);
  EXPECT_FALSE(off.state().path.active);
  // Out of the cab through that door: its trajectory forwards, then the walk over the car.
  Engineer out;
  out.go_onto_car(car, {1.6f, 3.7f, 2.8f}, 1);
  EXPECT_TRUE(out.state().path.active);
  EXPECT_EQ(out.state().path_end, "ext_wag");
  EXPECT_EQ(out.state().path_door, -1);
}

TEST(CarExterior, PointsThatAreNoNumbersStartNoPath) {
  Details d = boxcar();
  // Only the middle point is spoilt, so checking the two ends of the trajectory would not be
  // enough.
  d.ladders[0].trajectory[1].y = kNaN;
  Details::Door door;
  door.has_plane = true;
  door.connects = {"interior", ""};
  door.plane.numbers = {1.4f, 3.7f, 1, 2.0f, 3.7f, 2};
  door.trajectory = {{1.8f, 3.7f, 1.5f, 0}, {std::numeric_limits<float>::infinity(), 3.7f, 1.5f, 0}};
  d.doors = {door};
  CarOutside car = outside_of(d);
  // With a floor everywhere, the step inwards below would start the door's path if its points were
  // usable.
  car.cab_floor = [](glm::vec3) { return true; };

  const glm::vec3 beside = world(car, {2.55f, 1.5f, 4.6f});
  // The same eye and look find this ladder when its points are numbers, so only the spoilt point
  // can explain the refusal.
  EXPECT_FALSE(nearest_reachable_place(car, beside, glm::normalize(world(car, {1.55f, 2.4f, 4.6f}) - beside)))
      << "a ladder that cannot be climbed is not offered";
  Engineer ground;
  ground.place_outside(world(car, {2.55f, 0, 4.6f}));
  // Starting the ladder directly goes round the search for places in reach, so start_ladder has to
  // refuse by itself.
  ground.start_ladder(car, 0);
  EXPECT_EQ(ground.state().mode, kEngineerOnGround);
  EXPECT_FALSE(ground.state().path.active);

  Engineer on_area;
  on_area.go_onto_car(car, {1.6f, 3.7f, 1.5f}, 0);
  EXPECT_EQ(on_area.state().surface.kind, 3);
  EXPECT_FALSE(on_area.state().path.active) << "out through the door";
  // The step ends at z = 2.1, off the area and over the cab's floor. With no usable path he must
  // stay on the car and not drop to the ground.
  on_area.step_on_car(car, {0, 0, 0.6f});
  EXPECT_FALSE(on_area.state().path.active) << "in through the door";
  EXPECT_EQ(on_area.state().mode, kEngineerOnCar);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
