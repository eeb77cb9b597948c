// The car pose: the step fraction and the body motion it blends, the car's middle and direction
// from its track points, the sway, a reversed car and a derailed car rolling towards the ground.

#include "tarvelo/viewer/train/pose/car_pose.h"

#include "tarvelo/simulation/trains/train_car.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "pose/glm_match.h"

namespace tarvelo::viewer {
namespace {

using testing::direction;
using testing::near;
using testing::point;

CarPoseInput car_between(glm::vec3 front, glm::vec3 rear, float length = 20.0f) {
  CarPoseInput in;
  in.ends.front = front;
  in.ends.rear = rear;
  in.ends.front_heading = 0.25f;
  in.ends.rear_heading = -0.5f;
  in.length = length;
  return in;
}

TEST(CarPose, StepFraction) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double step_time;
    float fraction;
  } cases[] = {{0.0, 0.0f}, {0.025, 0.5f}, {0.05, 1.0f}, {0.2, 1.0f}, {-0.01, 0.0f}, {nan, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(step_fraction(c.step_time), c.fraction) << c.step_time;
}

TEST(CarPose, BodyStateBlendsTheLastTwoSteps) {
  const std::vector<BodyState> previous = {{1, 2, 3, 0.1f, 0.2f, 0.3f}};
  const std::vector<BodyState> current = {{3, 4, 5, 0.3f, 0.4f, 0.5f}, {7, 7, 7, 0.7f, 0.7f, 0.7f}};
  std::vector<simulation::TrainCar> train(4);
  train[2].body_offset = {0.5f, 0.25f, -0.5f};
  train[2].body_output = {0.01f, 0.02f, 0.03f};

  const auto expect = [](const BodyState& got, const BodyState& want) {
    EXPECT_FLOAT_EQ(got.offset_x, want.offset_x);
    EXPECT_FLOAT_EQ(got.offset_y, want.offset_y);
    EXPECT_FLOAT_EQ(got.offset_z, want.offset_z);
    EXPECT_FLOAT_EQ(got.roll, want.roll);
    EXPECT_FLOAT_EQ(got.pitch, want.pitch);
    EXPECT_FLOAT_EQ(got.yaw, want.yaw);
  };
  expect(body_state(previous, current, train, 0, 0.0), previous[0]);
  expect(body_state(previous, current, train, 0, 0.025), {2, 3, 4, 0.2f, 0.3f, 0.4f});
  expect(body_state(previous, current, train, 0, 0.05), current[0]);
  // Beyond the previous step's list: the current value, whatever the fraction.
  expect(body_state(previous, current, train, 1, 0.0), current[1]);
  // Beyond both lists but in the train: the simulation's own values, not blended.
  expect(body_state(previous, current, train, 2, 0.025), {0.5f, 0.25f, -0.5f, 0.01f, 0.02f, 0.03f});
  expect(body_state(previous, current, train, 9, 0.025), {});
}

TEST(CarPose, MiddleLiesBetweenTheTrackPointsByTheirDistances) {
  // The chord runs 8 m along +z from the rear point at z = 100.
  const struct {
    float front, rear, length;
    float from_rear;  // the middle's distance from the rear point
  } cases[] = {
      {6, 2, 20, 2.0f},  // a quarter of the chord
      {0, 0, 20, 4.0f},  // not given: 0.35 of the length on each side
      {3, 0, 20, 8.0f * 7.0f / 10.0f},
      {0, 0, 0, 4.0f},     // no length either: the chord's midpoint
      {-1, -1, -5, 4.0f},  // negative: the midpoint, not 0 / 0
      {5, 0, -1, 0.0f},    // one side negative stays on the chord
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.front << " " << c.rear << " " << c.length);
    CarPoseInput in = car_between({0, 5, 108}, {0, 5, 100}, c.length);
    in.front_distance = c.front;
    in.rear_distance = c.rear;
    const CarPose pose = car_pose(in);
    ASSERT_TRUE(pose.valid);
    EXPECT_TRUE(near(point(pose.model, {}), {0, 5, 100 + c.from_rear}));
  }
}

TEST(CarPose, ChordGivesHeadingAndPitch) {
  const glm::vec3 rear(10, 2, -4);
  for (const glm::vec3 d : {glm::vec3(0, 0, 12), glm::vec3(12, 0, 0), glm::vec3(-3, 0, -12),
                            glm::vec3(5, 1.5f, -8), glm::vec3(0, -2, 10)}) {
    SCOPED_TRACE(::testing::Message() << d.x << " " << d.y << " " << d.z);
    const CarPose pose = car_pose(car_between(rear + d, rear));
    ASSERT_TRUE(pose.valid);
    EXPECT_FLOAT_EQ(pose.yaw, std::atan2(d.x, d.z));
    // The car's own forward axis runs along the chord, its up axis stays square to it, and its
    // cross axis stays level.
    EXPECT_TRUE(near(direction(pose.model, {0, 0, 1}), glm::normalize(d)));
    EXPECT_NEAR(glm::dot(direction(pose.model, {0, 1, 0}), glm::normalize(d)), 0.0f, 1e-5f);
    EXPECT_GT(direction(pose.model, {0, 1, 0}).y, 0.0f);
    EXPECT_NEAR(direction(pose.model, {1, 0, 0}).y, 0.0f, 1e-5f);
    EXPECT_TRUE(near(pose.front, rear + d));
    EXPECT_TRUE(near(pose.rear, rear));
    EXPECT_FLOAT_EQ(pose.front_heading, 0.25f);
    EXPECT_FLOAT_EQ(pose.rear_heading, -0.5f);
  }
}

TEST(CarPose, ChordUnderOneCentimetreHasNoPose) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(car_pose(car_between({0, 0, 0.0099f}, {0, 0, 0})).valid);
  EXPECT_FALSE(car_pose(car_between({0.005f, 0.005f, 0.005f}, {0, 0, 0})).valid);
  EXPECT_FALSE(car_pose(car_between({nan, 0, 5}, {0, 0, 0})).valid);
  EXPECT_TRUE(car_pose(car_between({0, 0, 0.011f}, {0, 0, 0})).valid);
  // Upright is still a chord: it has a pose, and a derailed roll on it stays finite.
  CarPoseInput upright = car_between({1, 9, 1}, {1, 1, 1});
  upright.derail_state = 2;
  upright.roll = 0.5f;
  const CarPose pose = car_pose(upright);
  ASSERT_TRUE(pose.valid);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(pose.model[c][r]));
}

TEST(CarPose, SwayTurnsTheBodyAboutAPointAboveTheTrack) {
  CarPoseInput in = car_between({3, 1, 20}, {-5, 0, 4});
  const CarPose still = car_pose(in);
  in.body = {0.1f, -0.05f, 0.2f, 0.04f, -0.03f, 0.02f};

  // Not asked, or switched off: no sway at all.
  for (const auto& [with, scale] : {std::pair{false, 1.0f}, std::pair{true, 0.0f}, std::pair{true, -1.0f}}) {
    in.with_sway = with;
    in.sway_scale = scale;
    const CarPose pose = car_pose(in);
    EXPECT_TRUE(near(pose.body, glm::mat4(1.0f)));
    EXPECT_TRUE(near(pose.model, still.model));
  }

  in.with_sway = true;
  in.sway_scale = 2.0f;
  CarPose pose = car_pose(in);
  // The pivot 1.1 m above the track moves only by the scaled offset; the model is the still one
  // with the body's sway inside it.
  EXPECT_TRUE(near(point(pose.body, {0, 1.1f, 0}), glm::vec3(0.2f, 1.1f - 0.1f, 0.4f)));
  EXPECT_FALSE(near(point(pose.body, {0, 0, 0}), glm::vec3(0.2f, -0.1f, 0.4f)));
  EXPECT_TRUE(near(pose.model, still.model * pose.body));
  // A positive yaw turns the nose towards +x, a positive pitch lifts it, a positive roll lowers
  // the car's +x side.
  const auto turned = [&](BodyState s, glm::vec3 axis) {
    in.body = s;
    return direction(car_pose(in).body, axis);
  };
  EXPECT_GT(turned({0, 0, 0, 0, 0, 0.1f}, {0, 0, 1}).x, 0.0f);
  EXPECT_GT(turned({0, 0, 0, 0, 0.1f, 0}, {0, 0, 1}).y, 0.0f);
  EXPECT_LT(turned({0, 0, 0, 0.1f, 0, 0}, {1, 0, 0}).y, 0.0f);

  // Offsets alone: a pure shift.
  in.body = {0.5f, 0.25f, -1.0f, 0, 0, 0};
  pose = car_pose(in);
  EXPECT_TRUE(near(pose.body, glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.5f, -2.0f))));
}

TEST(CarPose, ReversedCarTurnsHalfAboutItsMiddle) {
  CarPoseInput in = car_between({4, 3, 30}, {-2, 2.5f, 14});
  in.front_distance = 6;
  in.rear_distance = 2;
  const CarPose ahead = car_pose(in);
  in.flipped = true;
  const CarPose reversed = car_pose(in);
  ASSERT_TRUE(reversed.valid);
  EXPECT_FLOAT_EQ(reversed.yaw, ahead.yaw);
  for (const glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(1, 2, 3), glm::vec3(-0.5f, 1, -9)})
    EXPECT_TRUE(near(point(reversed.model, p), point(ahead.model, {-p.x, p.y, -p.z})));
  EXPECT_TRUE(near(reversed.body, glm::mat4(1.0f)));

  // The sway in the reversed car's own frame: x and z offsets, roll and pitch the other way.
  in.with_sway = true;
  in.body = {0.1f, 0.05f, -0.2f, 0.04f, -0.03f, 0.02f};
  const CarPose swayed = car_pose(in);
  CarPoseInput mirrored = in;
  mirrored.flipped = false;
  mirrored.body = {-0.1f, 0.05f, 0.2f, -0.04f, 0.03f, 0.02f};
  EXPECT_TRUE(near(swayed.body, car_pose(mirrored).body));
  // The model is the still reversed car with that sway inside it.
  EXPECT_TRUE(near(swayed.model, reversed.model * swayed.body));
}

TEST(CarPose, DerailedCarRollsOverItsLowerRailTowardsTheGround) {
  // A level car along +z with its middle 10 m up: the side vector is +x.
  const glm::vec3 middle(0, 10, 50);
  const struct {
    float roll;
    std::optional<float> ground;
    float drop;
  } cases[] = {
      {1.2f, 2.0f, -6.0f},         // the whole way, at most 6 m
      {2.0f, 2.0f, -6.0f},         // beyond 1.2 still the whole way
      {0.6f, 2.0f, -3.0f},         // half of it
      {0.6f, 7.0f, -1.4f},         // half of ground + 0.2 - 10
      {-0.6f, 2.0f, -3.0f},        // falling the other way
      {1.2f, 20.0f, 0.0f},         // ground above the car: it does not rise
      {1.2f, std::nullopt, 0.0f},  // no terrain: it only rolls
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.roll << " " << c.ground.value_or(-1));
    CarPoseInput in = car_between(middle + glm::vec3(0, 0, 7), middle - glm::vec3(0, 0, 7));
    in.derail_state = 2;
    in.roll = c.roll;
    std::vector<glm::vec3> asked;
    const auto terrain = [&](glm::vec3 p) -> std::optional<float> {
      asked.push_back(p);
      return c.ground;
    };
    const CarPose pose = car_pose(in, terrain);
    ASSERT_TRUE(pose.valid);
    const float side = c.roll < 0 ? -1.0f : 1.0f;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(near(asked[0], middle + glm::vec3(2.5f * side, 0, 0)));
    // The lower rail is the pivot: it only sinks; the body's up axis leans to the falling side.
    EXPECT_TRUE(near(point(pose.model, {0.75f * side, 0, 0}), middle + glm::vec3(0.75f * side, c.drop, 0)));
    EXPECT_TRUE(near(direction(pose.model, {0, 1, 0}), {std::sin(c.roll), std::cos(c.roll), 0}));
  }

  // On the rails, or not rolled: no roll and no question about the ground.
  for (const auto& [state, roll] :
       {std::pair<std::uint8_t, float>{0, 1.0f}, std::pair<std::uint8_t, float>{2, 0.0f}}) {
    CarPoseInput in = car_between(middle + glm::vec3(0, 0, 7), middle - glm::vec3(0, 0, 7));
    in.derail_state = state;
    in.roll = roll;
    int asked = 0;
    const auto terrain = [&](glm::vec3) -> std::optional<float> {
      ++asked;
      return 0.0f;
    };
    EXPECT_TRUE(near(point(car_pose(in, terrain).model, {}), middle));
    EXPECT_EQ(asked, 0);
  }
}

}  // namespace
}  // namespace tarvelo::viewer
