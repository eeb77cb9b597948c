// Paths the engineer's feet follow: where one is joined, each kind's speed towards its point, the
// segment after a point, the end at the last point's height, and a path moved with the world.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer::testing {
namespace {

constexpr float kWalk = 1.6f;

TEST(WalkPath, JoinedAtTheNearestPointWithinAHundredMetres) {
  const std::vector<WalkPoint> line = {{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{20, 0, 0}, 0}};
  const struct {
    glm::vec3 from;
    std::size_t current;
    float segment;
  } cases[] = {
      {{11, 0, 0}, 1, 1.0f},
      {{19, 3, 4}, 2, std::sqrt(26.0f)},
      {{500, 0, 0}, 0, 500.0f},  // none near: the first point
  };
  for (const auto& c : cases) {
    WalkPath path;
    path.start(line, c.from, false);
    EXPECT_TRUE(path.active);
    EXPECT_EQ(path.current, c.current) << c.from.x;
    EXPECT_NEAR(path.segment, c.segment, 1e-4f) << c.from.x;
    EXPECT_EQ(path.speed, -1.0f);
    EXPECT_EQ(path.start_point, c.from);
  }
  WalkPath empty;
  empty.start({}, glm::vec3(0.0f), false);
  EXPECT_FALSE(empty.active);
  glm::vec3 point(1.0f);
  EXPECT_FALSE(empty.advance(point, 0.02f, kWalk));
  EXPECT_EQ(point, glm::vec3(1.0f));
}

// One frame towards the point at the origin, from v metres on a segment of u metres, followed by
// a point 1 m beyond it.
TEST(WalkPath, EachKindChoosesItsSpeedTowardsThePoint) {
  const float b = 0.4f * kWalk;  // a rung's speed
  const struct {
    int kind;
    float u, v;
    float speed;
  } cases[] = {
      {0, 2, 1, kWalk},
      {1, 2, 0.5f, 0.5f / 0.6f * 0.7f * kWalk + 0.01f},  // slowing down
      {1, 2, 1.5f, kWalk},
      {2, 2, 0.5f, 0.5f / 0.6f * 0.7f * kWalk + 0.1f},
      {2, 2, 1.8f, 0.2f / 0.8f * 0.7f * kWalk + 0.1f},  // speeding up away from the last point
      {2, 2, 1.0f, kWalk},
      {3, 2, 1.8f, 0.2f / 0.8f * 0.7f * kWalk + 0.1f},
      {3, 2, 0.5f, kWalk},
      {4, 2, 1.9f, b},
      {4, 2, 1.65f, 1.01f * b},
      {4, 2, 1.25f, 1.05f * b},
      {4, 2, 0.5f, b},
      {6, 2, 0.5f, 2 * kWalk},  // quick across the level step
      {6, 2, 0.95f, 0.01f},     // within 8 cm of its length
      {7, 2, 1, kWalk},         // an unknown kind walks plainly
  };
  constexpr float dt = 0.01f;
  for (const auto& c : cases) {
    WalkPath path;
    path.start({{{0, 0, 0}, c.kind}, {{-1, 0, 0}, 0}}, glm::vec3(c.u, 0, 0), false);
    glm::vec3 point(c.v, 0, 0);
    EXPECT_TRUE(path.advance(point, dt, kWalk));
    EXPECT_NEAR(c.v - point.x, c.speed * dt, 1e-5f) << "kind " << c.kind << " v " << c.v;
    EXPECT_NEAR(path.speed, c.speed, 1e-4f) << "kind " << c.kind << " v " << c.v;
  }
}

TEST(WalkPath, AnInstantPointIsReachedInOneFrame) {
  WalkPath path;
  path.start({{{3, 1, 0}, 5}, {{4, 1, 0}, 0}}, glm::vec3(0.0f), false);
  glm::vec3 point(0.0f);
  EXPECT_TRUE(path.advance(point, 0.02f, kWalk));
  EXPECT_NEAR(glm::distance(point, glm::vec3(3, 1, 0)), 0.0f, 1e-5f);
}

TEST(WalkPath, TheSegmentAfterAPointByItsKind) {
  const glm::vec3 ahead(1, 2, 3);
  const struct {
    int kind;
    float segment, speed;
  } cases[] = {
      {0, 1.0f, kWalk},                         // stays the joining distance
      {2, std::sqrt(13.0f), kWalk},             // in 3D
      {6, glm::length(glm::vec3(0, 0, 3)), 0},  // across, and a stop
  };
  for (const auto& c : cases) {
    WalkPath path;
    path.start({{{1, 0, 0}, c.kind}, {ahead, 0}}, glm::vec3(0.0f), false);
    glm::vec3 point(0.0f);
    int frames = 0;
    while (path.current == 0 && frames++ < 1000) ASSERT_TRUE(path.advance(point, 0.02f, kWalk));
    EXPECT_EQ(path.current, 1u);
    EXPECT_NEAR(path.segment, c.segment, 0.03f) << c.kind;
    EXPECT_EQ(path.speed, c.speed) << c.kind;
  }
}

TEST(WalkPath, EndsAtItsLastPointWithItsHeightForwardsAndBackwards) {
  const std::vector<WalkPoint> climb = {{{0, 0.5f, 0}, 2}, {{0, 1.0f, 0}, 2}, {{0.6f, 1.0f, 0}, 0}};
  for (const bool backwards : {false, true}) {
    WalkPath path;
    const glm::vec3 from = backwards ? glm::vec3(0.6f, 1.0f, 0) : glm::vec3(0.0f);
    path.start(climb, from, backwards);
    glm::vec3 point = from;
    int frames = 0;
    while (path.advance(point, 0.02f, kWalk) && frames < 2000) ++frames;
    EXPECT_LT(frames, 2000);
    EXPECT_FALSE(path.active);
    const WalkPoint& last = backwards ? climb.front() : climb.back();
    EXPECT_EQ(point.y, last.point.y) << backwards;
    EXPECT_LT(glm::distance(point, last.point), 0.02f) << backwards;
    EXPECT_FALSE(path.advance(point, 0.02f, kWalk)) << "an ended path stays ended";
  }
}

TEST(WalkPath, PlainPointsAreWalkedAtTheSpeedAndBadFramesStandStill) {
  WalkPath path;
  path.start({{{2, 0, 0}, 0}}, glm::vec3(0.0f), false);
  glm::vec3 point(0.0f);
  for (const float dt : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    path.advance(point, dt, kWalk);
    EXPECT_EQ(point, glm::vec3(0.0f)) << dt;
  }
  path.advance(point, 0.1f, kWalk);
  EXPECT_NEAR(point.x, 0.16f, 1e-6f);
}

TEST(WalkPath, ShiftMovesEveryPointAndTheStart) {
  WalkPath path;
  path.start({{{1, 0, 0}, 2}, {{1, 1, 0}, 0}}, glm::vec3(0.5f, 0, 0), false);
  path.shift(glm::vec3(100, -2, 5));
  EXPECT_EQ(path.points[0].point, glm::vec3(101, -2, 5));
  EXPECT_EQ(path.points[1].point, glm::vec3(101, -1, 5));
  EXPECT_EQ(path.points[1].kind, 0);
  EXPECT_EQ(path.start_point, glm::vec3(100.5f, -2, 5));
}

}  // namespace
}  // namespace tarvelo::viewer::testing
