// The walking probes over hand-made walk worlds: kerbs as floors, car boxes and scenery walls,
// and walk boxes stepped onto, climbed, met as walls, turned and placed by their frames.
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engineer/world_probes.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer::testing {
namespace {

constexpr float kBody = 1.81f;

// A solid block's six faces as triangles; the top's diagonal runs from (low.x, low.z) to
// (high.x, high.z), so a point on it weighs its corners by halves.
std::shared_ptr<const CabCollision> block(glm::vec3 low, glm::vec3 high) {
  auto mesh = std::make_shared<CabCollision>();
  // A corner's number holds its place in bits: 1 for high x, 2 for high y, 4 for high z, so corner
  // 6 is low x, high y, high z. The corners of a face go round so that its normal points out of
  // the block. Both triangles of a face share the line from its first to its third corner, for the
  // top 2 to 7.
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  glm::vec3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = glm::vec3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
  for (const auto& f : faces) {
    mesh->grid.add(c[f[0]], c[f[1]], c[f[2]], 0);
    mesh->grid.add(c[f[0]], c[f[2]], c[f[3]], 0);
  }
  // The grid is built once all twelve triangles are in it. A failed build is reported against the
  // running test, but the mesh is still returned.
  EXPECT_TRUE(mesh->grid.build());
  return mesh;
}

// Wraps a mesh as scenery without walk boxes. The inverse is worked out here so that it can't
// disagree with the transform, which therefore must be invertible: a scale of zero won't do.
WalkObject mesh_object(std::shared_ptr<const CabCollision> mesh,
                       const glm::mat4& transform = glm::mat4(1.0f)) {
  return {nullptr, std::move(mesh), transform, glm::inverse(transform)};
}

// The frame's first three numbers are turns in degrees about x, y and z, the last three an offset
// in metres. Left out, it is all zeros and the box lies straight in its object.
formats::WalkBox walk_box(glm::vec3 low, glm::vec3 high, std::array<float, 6> frame = {}) {
  return {frame, {low.x, low.y, low.z}, {high.x, high.y, high.z}};
}

// The counterpart of mesh_object: the list of boxes is filled and the mesh stays null.
WalkObject box_object(std::vector<formats::WalkBox> boxes, const glm::mat4& transform = glm::mat4(1.0f)) {
  return {std::make_shared<const WalkBoxes>(std::move(boxes)), nullptr, transform, glm::inverse(transform)};
}

// Lists the probes read where they stand, over flat terrain at 0.
struct World {
  std::vector<WalkCarBox> cars;
  std::vector<WalkObject> shapes, boxes;
  // The probes stand last because members are initialised in the order they are declared, and
  // these take the three lists. Tests add to the lists after the World is made, and the probes see
  // what was added.
  WorldProbes probes{cars, shapes, boxes, [](const glm::vec3&) { return std::optional<float>(0.0f); }};
};

Engineer on_ground_at(glm::vec3 feet) {
  Engineer e;
  e.place_outside(feet);
  return e;
}

// The height that counts is the one in the world, after the object's transform: 0.40 m stretched
// by 1.02 is 0.408 m and still a floor, stretched by 1.05 it is 0.42 m and is passed over for the
// terrain. Sunk by half a metre, the kerb's top lies at -0.1 m, so the terrain at 0 is higher and
// wins.
TEST(FloorProbe, AKerbUpTo0_4mIsAFloorAndTheHighestWins) {
  const struct {
    const char* what;
    float kerb;
    glm::mat4 transform;
    float floor;
  } cases[] = {
      {"0.40 m", 0.40f, glm::mat4(1.0f), 0.40f},
      {"0.42 m: not a floor", 0.42f, glm::mat4(1.0f), 0.0f},
      {"stretched to 0.408 m", 0.40f, glm::scale(glm::mat4(1.0f), glm::vec3(1, 1.02f, 1)), 0.408f},
      {"stretched to 0.42 m", 0.40f, glm::scale(glm::mat4(1.0f), glm::vec3(1, 1.05f, 1)), 0.0f},
      {"sunk below the terrain", 0.40f, glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.5f, 0)), 0.0f},
      {"raised", 0.15f, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.2f, 0)), 0.35f},
  };
  for (const auto& c : cases) {
    World w;
    w.shapes.push_back(mesh_object(block({1, 0, -1}, {3, c.kerb, 1}), c.transform));
    // The middle of the kerb's top lies right on the diagonal between its two triangles, so this
    // also checks that no gap opens there.
    const std::optional<float> floor = w.probes.floor({2, 0, 0});
    ASSERT_TRUE(floor) << c.what;
    EXPECT_NEAR(*floor, c.floor, 1e-5f) << c.what;
  }
  std::vector<WalkCarBox> cars;
  std::vector<WalkObject> none;
  WorldProbes bare(cars, none, none, [](const glm::vec3&) { return std::nullopt; });
  EXPECT_FALSE(bare.floor({2, 0, 0})) << "no terrain and no scenery: no floor";
}

// The step from 1.75 to 2.0 is exact in floats, so the positions can be compared without a
// tolerance. The kerb of 0.42 m doesn't stop him either: he goes the whole way with his feet still
// on the terrain. The lower one lifts him within the same step, without a fall.
TEST(FloorProbe, AKerbOf0_40mIsTakenAtOnceOneOf0_42mIsNot) {
  for (const float kerb : {0.40f, 0.42f}) {
    World w;
    w.shapes.push_back(mesh_object(block({1, 0, -1}, {3, kerb, 1})));
    Engineer e = on_ground_at({1.75f, 0, 0});
    e.step_on_ground({0.25f, 0, 0}, w.probes, 0.02f);
    EXPECT_EQ(e.state().position.x, 2.0f) << kerb;
    EXPECT_EQ(e.state().position.y, kerb == 0.40f ? 0.40f : 0.0f) << kerb;
    EXPECT_EQ(e.state().fall_speed, 0.0f) << kerb;
  }
}

// The wall's face is at x = 10, so a step to 9.8 comes within 0.2 m and is blocked, while one to
// 9.7 stays 0.3 m off and is free. Feet level with the wall's top at 3 m pass over it. A move
// straight up is free even 0.1 m from the wall, so that rising or falling beside one isn't held
// up.
TEST(BlockedProbe, CarBoxesAndSceneryWalls) {
  World w;
  w.cars.push_back(walk_car_box(glm::mat4(1.0f), 2.9f, 14.0f, 3.8f));
  w.shapes.push_back(mesh_object(block({10, 0, -5}, {10.2f, 3, 5})));  // a wall
  w.shapes.push_back(mesh_object(block({20, 0, -1}, {22, 0.4f, 1})));  // a kerb
  const struct {
    const char* what;
    glm::vec3 from, to;
    bool blocked;
  } cases[] = {
      {"into a car's side from outside", {3, 0, 0}, {1.6f, 0, 0}, true},
      {"within a car's box", {0.5f, 0, 0}, {1, 0, 0}, false},
      {"out of a car's box", {1, 0, 0}, {3, 0, 0}, false},
      {"at a wall, within a quarter metre", {9.6f, 0, 0}, {9.8f, 0, 0}, true},
      {"short of a wall", {9.5f, 0, 0}, {9.7f, 0, 0}, false},
      {"at a wall from its top", {9.6f, 3, 0}, {9.8f, 3, 0}, false},
      {"over a kerb", {19.8f, 0, 0}, {20.1f, 0, 0}, false},
      {"up and down on the spot", {9.9f, 0, 0}, {9.9f, 0.3f, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(w.probes.blocked(c.from, c.to), c.blocked) << c.what;
}

TEST(BlockedProbe, AlongASceneryWallTheStepSlides) {
  World w;
  w.shapes.push_back(mesh_object(block({10, 0, -5}, {10.2f, 3, 5})));
  Engineer e = on_ground_at({9.75f, 0, 0});
  // He starts a quarter metre from the face. The step's x part would take him to 9.85 and is
  // dropped, its z part is kept, and since he still moved he doesn't count as blocked.
  e.step_on_ground({0.1f, 0, 0.1f}, w.probes, 0.02f);
  EXPECT_NEAR(glm::distance(e.state().position, glm::vec3(9.75f, 0, 0.1f)), 0.0f, 1e-6f);
  EXPECT_FALSE(e.state().blocked);
  // Straight at the wall there is no part of the step left to keep, so he stays where he was and
  // is marked as blocked.
  e.step_on_ground({0.1f, 0, 0}, w.probes, 0.02f);
  EXPECT_NEAR(glm::distance(e.state().position, glm::vec3(9.75f, 0, 0.1f)), 0.0f, 1e-6f);
  EXPECT_TRUE(e.state().blocked);
}

// A box 2 m by 2 m from x = 0 and z = -1 up, its top a share of the body's height above the
// ground, approached along x.
TEST(BoxProbe, LowBoxesAreSteppedOntoMiddleOnesClimbedHighOnesWalls) {
  // The two walls let the feet slide: asked to go to x = -0.25, they end 0.3 m before the face at
  // 0 but keep their z of 0.05. A climb leaves them at the start, as its path does the moving. The
  // box of 3.65 m is about 0.91 of a 4 m body, so a top below the head can still be a wall. One
  // whose bottom is at 2.5 m is walked under.
  const struct {
    const char* what;
    float bottom, top, body;
    glm::vec3 from, to;
    glm::vec3 end;
    bool on_top;
    bool climb;
  } cases[] = {
      {"0.3 bodies: a step up",
       0,
       0.3f * kBody,
       kBody,
       {-0.05f, 0, 0},
       {0.05f, 0, 0},
       {0.05f, 0.3f * kBody, 0},
       true,
       false},
      {"0.3 bodies, beside it",
       0,
       0.3f * kBody,
       kBody,
       {-0.5f, 0, 0},
       {-0.2f, 0, 0},
       {-0.2f, 0, 0},
       false,
       false},
      {"0.3 bodies, on its top",
       0,
       0.3f * kBody,
       kBody,
       {1, 0.3f * kBody, 0},
       {1.1f, 0.3f * kBody, 0},
       {1.1f, 0.3f * kBody, 0},
       true,
       false},
      {"0.6 bodies: a climb",
       0,
       0.6f * kBody,
       kBody,
       {-0.4f, 0, 0},
       {-0.25f, 0, 0.05f},
       {-0.4f, 0, 0},
       false,
       true},
      {"1.0 bodies: a wall",
       0,
       kBody,
       kBody,
       {-0.4f, 0, 0},
       {-0.25f, 0, 0.05f},
       {-0.3f, 0, 0.05f},
       false,
       false},
      {"a wall under a tall body's head",
       0,
       3.65f,
       4.0f,
       {-0.4f, 0, 0},
       {-0.25f, 0, 0.05f},
       {-0.3f, 0, 0.05f},
       false,
       false},
      {"over the head", 2.5f, 3, kBody, {-0.4f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, false, false},
  };
  for (const auto& c : cases) {
    World w;
    w.boxes.push_back(box_object({walk_box({0, c.bottom, -1}, {2, c.top, 1})}));
    const BoxStep step = w.probes.box_step(c.from, c.to, c.body);
    EXPECT_NEAR(glm::distance(step.end, c.end), 0.0f, 1e-5f) << c.what;
    EXPECT_EQ(step.on_top, c.on_top) << c.what;
    EXPECT_EQ(step.climb.empty(), !c.climb) << c.what;
  }

  World w;
  w.boxes.push_back(box_object({walk_box({0, 0, -1}, {2, 0.6f * kBody, 1})}));
  // The path goes straight up from where he stands, first to half the top's height (0.543 m), then
  // to all of it (1.086 m), and last across to where the step was headed. Going up before going
  // across keeps him out of the box's side.
  const BoxStep climb = w.probes.box_step({-0.4f, 0, 0}, {-0.25f, 0, 0.05f}, kBody);
  // Stops the test here on another count, since the loop below indexes three points.
  ASSERT_EQ(climb.climb.size(), 3u);
  const glm::vec3 points[] = {
      {-0.4f, 0.3f * kBody, 0}, {-0.4f, 0.6f * kBody, 0}, {-0.25f, 0.6f * kBody, 0.05f}};
  const int kinds[] = {2, 2, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(glm::distance(climb.climb[i].point, points[i]), 0.0f, 1e-5f) << i;
    EXPECT_EQ(climb.climb[i].kind, kinds[i]) << i;
  }
}

TEST(BoxProbe, TheFirstTopStoodOnHolds) {
  World w;
  // Both boxes cover the same ground, with tops at 0.5 m and 0.3 m. Feet already on the higher one
  // must not be drawn down by the lower one that comes after it in the list.
  w.boxes.push_back(box_object({walk_box({0, 0, -1}, {2, 0.5f, 1}), walk_box({0, 0, -1}, {2, 0.3f, 1})}));
  const BoxStep step = w.probes.box_step({1, 0.5f, 0}, {1.1f, 0.5f, 0}, kBody);
  EXPECT_TRUE(step.on_top);
  EXPECT_EQ(step.end.y, 0.5f);
}

TEST(BoxProbe, BoxesAreTurnedAndPlacedByTheirFramesAndBrokenOnesLeftOut) {
  const float inf = std::numeric_limits<float>::infinity();
  World w;
  // 4 m long along its own x, turned a quarter round about y (its x along -z), 10 m into an
  // object placed 100 m along x; over it a box reaching out to no number, left out.
  w.boxes.push_back(box_object(
      {walk_box({0, 0, -0.5f}, {4, 0.5f, 0.5f}, {0, 90, 0, 10, 0, 0}), walk_box({-inf, 0, -9}, {20, 9, 9})},
      glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0))));
  // A box without a frame in an object standing 1 m up, 200 m along x.
  w.boxes.push_back(box_object({walk_box({0, 0, -1}, {2, 0.5f, 1})},
                               glm::translate(glm::mat4(1.0f), glm::vec3(200, 1, 0))));
  // Turned and placed, the long box covers x from 109.5 to 110.5 and z from -4 to 0, so the first
  // step ends on it. Unturned it would cover x from 110 to 114 about z = 0, where the second step
  // must find nothing. The endless box would take in both places if it were counted. The third top
  // is at 1 + 0.5 = 1.5 m.
  const struct {
    glm::vec3 from, to;
    float height;
    bool on_top;
  } cases[] = {
      {{110.8f, 0, -2}, {110.2f, 0, -2}, 0.5f, true},  // onto the turned box
      {{112.5f, 0, 0}, {112, 0, 0}, 0, false},         // where it would lie unturned
      {{199.95f, 1, 0}, {200.05f, 1, 0}, 1.5f, true},  // in its object's frame
  };
  // Stepping on changes just the height here: x and z stay as asked, because these tops are level.
  for (const auto& c : cases) {
    const BoxStep step = w.probes.box_step(c.from, c.to, kBody);
    EXPECT_EQ(step.on_top, c.on_top) << c.to.x;
    EXPECT_NEAR(step.end.y, c.height, 1e-5f) << c.to.x;
    EXPECT_NEAR(step.end.x, c.to.x, 1e-4f) << c.to.x;
    EXPECT_NEAR(step.end.z, c.to.z, 1e-4f) << c.to.x;
    EXPECT_TRUE(step.climb.empty());
  }

  // Turned about all three axes, x first: stepped onto at the box's middle, the feet go to its
  // top as glm's own turns place it.
  World tilted;
  const glm::mat4 object = glm::translate(glm::mat4(1.0f), glm::vec3(300, 0, 0));
  tilted.boxes.push_back(
      box_object({walk_box({-1, -1, -1}, {1, 0.2f, 1}, {20, 35, -15, 0.5f, 0, 0.3f})}, object));
  // Each call multiplies on the right, so the order of these lines is the order of the turns in
  // the matrix. Swapping two of them would give a differently tilted box.
  glm::mat4 frame = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0.3f));
  frame = glm::rotate(frame, glm::radians(20.0f), glm::vec3(1, 0, 0));
  frame = glm::rotate(frame, glm::radians(35.0f), glm::vec3(0, 1, 0));
  frame = glm::rotate(frame, glm::radians(-15.0f), glm::vec3(0, 0, 1));
  const glm::vec3 to(300.8f, 0, 0.1f);
  const BoxStep onto = tilted.probes.box_step({298, 0, 0.1f}, to, kBody);
  EXPECT_TRUE(onto.on_top);
  // The target in the box's own axes comes to about (0.36, 0.03, 0.02). It has to lie within 1 of
  // the middle along x and z, or there would be no top above it to compare with.
  const glm::vec4 in_box = glm::inverse(object * frame) * glm::vec4(to, 1);
  ASSERT_LT(std::abs(in_box.x), 1);
  ASSERT_LT(std::abs(in_box.z), 1);
  // Keeps the place in the box's x and z, sets its y to the top's 0.2 and takes it back to the
  // world. As the box leans, that moves the point sideways as well as up, so whole positions are
  // compared rather than heights.
  const glm::vec3 top(object * frame * glm::vec4(in_box.x, 0.2f, in_box.z, 1));
  EXPECT_NEAR(glm::distance(onto.end, top), 0.0f, 1e-4f);
}

// Follows a climb through the engineer himself: step_on_ground starts the path when the probe
// returns one, and walk_on_ground then moves him along it with no key held.
TEST(BoxProbe, TheEngineerClimbsAMiddleBoxAndStandsOnIt) {
  World w;
  const float top = 0.6f * kBody;
  w.boxes.push_back(box_object({walk_box({0, 0, -1}, {2, top, 1})}));
  Engineer e = on_ground_at({-0.4f, 0, 0});
  e.step_on_ground({0.15f, 0, 0}, w.probes, 0.02f);
  ASSERT_TRUE(e.state().path.active);
  const EngineerKeys none;
  const ViewerCamera camera;
  // The count ends the loop if the path doesn't finish, and the check after it then fails instead
  // of the test hanging.
  int frames = 0;
  while (e.state().path.active && frames++ < 1000) e.walk_on_ground(none, w.probes, 0.02f, camera);
  EXPECT_FALSE(e.state().path.active);
  EXPECT_EQ(e.state().position.y, top);
  EXPECT_NEAR(e.state().position.x, -0.25f, 0.02f);
  // This step leaves him near x = -0.22, still short of the box's edge at 0. The top must hold him
  // there already, or he would drop back to the terrain straight after the climb.
  e.step_on_ground({0.032f, 0, 0}, w.probes, 0.02f);
  EXPECT_EQ(e.state().position.y, top);
  ASSERT_TRUE(e.state().ground);
  EXPECT_EQ(*e.state().ground, top);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
