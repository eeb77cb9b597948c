// The engineer's steps by the keys, his falls onto a floor and his way out of a box.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"
#include "train_keys.h"

namespace tarvelo::viewer::testing {
namespace {

// Builds the keys held from a string of letters, so a table can write Up with Shift as "us". The
// order of the letters makes no difference, other letters are skipped, and an empty string leaves
// the six keys as a fresh EngineerKeys has them.
EngineerKeys keys_of(const char* held) {
  EngineerKeys k;
  for (const char* c = held; *c; ++c) {
    k.up |= *c == 'u';
    k.down |= *c == 'd';
    k.left |= *c == 'l';
    k.right |= *c == 'r';
    k.shift |= *c == 's';
    k.end |= *c == 'e';
  }
  return k;
}

// At 1.6 m/s, 100 frames make 3.2 m. Shift changes to the 5 m/s pace and 10 m, End alone takes a
// fifth of the walk, and both together double the run to 20 m. Up with Right still gives 3.2 m,
// not 4.5 m, so a diagonal is no faster, and opposite keys cancel.
TEST(WalkDelta, TwoSecondsOfEachPaceAlongTheView) {
  const struct {
    const char* keys;
    float metres;  // in 2 s of 0.02 s frames
  } cases[] = {{"u", 3.2f},  {"us", 10.0f}, {"ue", 0.64f}, {"use", 20.0f}, {"ur", 3.2f},
               {"dl", 3.2f}, {"ud", 0.0f},  {"lr", 0.0f},  {"", 0.0f}};
  for (const float yaw : {0.0f, 0.7f, -2.5f}) {
    ViewerCamera camera;
    camera.yaw = yaw;
    camera.pitch = 0;
    const glm::vec3 ahead = camera.forward();
    for (const auto& c : cases) {
      glm::vec3 walked(0.0f);
      // The two seconds are walked frame by frame because a single call with 2 s would count for
      // 0.1 s.
      for (int i = 0; i < 100; ++i) walked += walk_delta(keys_of(c.keys), yaw, 1.6f, 5.0f, 0.02f);
      EXPECT_NEAR(glm::length(walked), c.metres, 1e-3f) << c.keys << " " << yaw;
      EXPECT_EQ(walked.y, 0.0f);
      // The keys are character pointers, so without the std::string this would compare addresses
      // instead of letters.
      if (c.keys == std::string("u")) {
        EXPECT_GT(glm::dot(walked / c.metres, ahead), 0.9999f) << "Up walks where the camera looks";
      }
      if (c.keys == std::string("ur")) {
        EXPECT_NEAR(glm::dot(walked / c.metres, ahead), std::sqrt(0.5f), 1e-4f) << "half way to the side";
      }
    }
  }
}

// A frame of 3 s moves him 1.6 × 0.1 = 0.16 m. An infinite frame time gives no step at all, rather
// than being cut down to a tenth.
TEST(WalkDelta, FramesCountForAtMostATenthAndBadOnesForNothing) {
  const EngineerKeys up = keys_of("u");
  EXPECT_NEAR(glm::length(walk_delta(up, 0, 1.6f, 5.0f, 3.0f)), 0.16f, 1e-6f);
  for (const float dt :
       {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(walk_delta(up, 0, 1.6f, 5.0f, dt), glm::vec3(0.0f)) << dt;
}

TEST(WalkDelta, KeysFromTheSceneInput) {
  using A = TrainAction;
  // The qualifier picks the helper that takes actions; the bare name would find the one for
  // letters above, which hides it.
  SceneInput input = testing::keys_of({A::walk_forward, A::enter, A::lean_out});
  input.keys.shift = true;
  const EngineerKeys k = engineer_keys(input);
  EXPECT_TRUE(k.up && k.shift && k.enter && k.num1);
  EXPECT_FALSE(k.down || k.left || k.right || k.end || k.ctrl_enter || k.num0);
  input.keys.alt = true;
  input.keys.ctrl = true;
  const EngineerKeys with_alt = engineer_keys(input);
  EXPECT_FALSE(with_alt.enter || with_alt.ctrl_enter) << "Alt+Enter belongs to the window";
}

// The speed is carried from call to call, so it has to be cleared on landing or the next fall
// would start with it. The frame that would pass the floor must stop on it, which is why the
// height is compared exactly.
TEST(FallTo, GravityLandsExactlyOnTheFloor) {
  glm::vec3 feet(0, 2.4f, 0);
  float speed = 0;
  int frames = 0;
  while (feet.y > 1.5f && frames < 1000) {
    fall_to(feet, speed, 1.5f, 0.02f);
    ++frames;
    EXPECT_GE(feet.y, 1.5f);
  }
  EXPECT_EQ(feet.y, 1.5f);
  EXPECT_EQ(speed, 0.0f);
  // 0.9 m under gravity takes about 0.43 s.
  EXPECT_NEAR(static_cast<float>(frames) * 0.02f, std::sqrt(2 * 0.9f / 9.8f), 0.03f);

  // At or below the floor the feet are set on it; a frame time that is no number drops nothing.
  glm::vec3 low(0, 1.2f, 0);
  float fast = 3;
  fall_to(low, fast, 1.5f, 0.02f);
  EXPECT_EQ(low.y, 1.5f);
  EXPECT_EQ(fast, 0.0f);
  glm::vec3 high(0, 3, 0);
  float none = 0;
  fall_to(high, none, 1.5f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(high.y, 3.0f);
  EXPECT_EQ(none, 0.0f);
}

// The way out ends 0.3 m beyond the face and keeps the height: from x = 0.8 the +x face at 1 is
// 0.2 m away, so the point goes to 1.3.
TEST(BoxEscape, OutByTheNearerFace) {
  const BoxBounds box{glm::vec3(-1, 0, -2), glm::vec3(1, 1, 2)};
  const struct {
    glm::vec3 point, out;
  } cases[] = {
      {{0.8f, 0.5f, 0.0f}, {1.3f, 0.5f, 0.0f}},    // nearest the +x face
      {{-0.9f, 0.5f, 1.0f}, {-1.3f, 0.5f, 1.0f}},  // nearest the -x face
      {{0.2f, 0.5f, 1.9f}, {0.2f, 0.5f, 2.3f}},    // nearest the +z face
      {{-0.2f, 0.5f, -1.95f}, {-0.2f, 0.5f, -2.3f}},
      {{0.0f, 0.5f, 0.0f}, {1.3f, 0.5f, 0.0f}},  // a tie takes the maximum face
      {{0.0f, 0.5f, 1.0f}, {1.3f, 0.5f, 1.0f}},  // equal ways out go along x
  };
  for (const auto& c : cases) {
    const glm::vec3 out = box_escape(box, c.point);
    EXPECT_NEAR(glm::distance(out, c.out), 0.0f, 1e-5f) << c.point.x << " " << c.point.z;
  }
}

}  // namespace
}  // namespace tarvelo::viewer::testing
