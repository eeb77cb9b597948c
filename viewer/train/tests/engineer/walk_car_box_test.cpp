// A car's body stops the engineer walking at it from outside, never one who is already inside.
#include <limits>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/train/engineer/walk_car_box.h"

namespace tarvelo::viewer::testing {
namespace {

TEST(WalkCarBox, SizesAndTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float width, length, height;
    float half_width, half_length, box_height;
  } cases[] = {
      {2.9f, 14.0f, 3.8f, 1.45f, 7.0f, 3.8f},
      {1.0f, 0.5f, 0.0f, 1.55f, 10.0f, 4.5f},  // not above 1 m
      {nan, inf, -inf, 1.55f, 10.0f, 4.5f},    // no number
  };
  for (const auto& c : cases) {
    const WalkCarBox box = walk_car_box(glm::mat4(1.0f), c.width, c.length, c.height);
    EXPECT_FLOAT_EQ(box.half_width, c.half_width) << c.width;
    EXPECT_FLOAT_EQ(box.half_length, c.half_length) << c.length;
    EXPECT_FLOAT_EQ(box.height, c.box_height) << c.height;
  }
}

TEST(WalkCarBox, FromOutsideBlockedFromInsideFree) {
  // A car 2.9 m wide and 14 m long standing 1.5 m up, turned a quarter round: its length along x.
  const glm::mat4 pose = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(100, 1.5f, 50)),
                                     glm::radians(90.0f), glm::vec3(0, 1, 0));
  const WalkCarBox box = walk_car_box(pose, 2.9f, 14.0f, 3.8f);
  const struct {
    glm::vec3 from, to;
    bool blocked;
  } cases[] = {
      {{100, 1.5f, 53}, {100, 1.5f, 51.65f}, true},   // into its side, within the margin
      {{100, 1.5f, 53}, {100, 1.5f, 51.75f}, false},  // stops short of the margin
      {{108, 1.5f, 50}, {107.2f, 1.5f, 50}, true},    // into its end
      {{100, 1.5f, 50.5f}, {100, 1.5f, 52}, false},   // from inside, out
      {{100, 1.5f, 50.5f}, {101, 1.5f, 50}, false},   // within it
      {{100, 0.2f, 53}, {100, 0.2f, 50}, true},       // under its frame
      {{100, -0.1f, 53}, {100, -0.1f, 50}, false},    // deeper than the box reaches
      {{100, 6.0f, 53}, {100, 6.0f, 50}, false},      // over its roof
      {{100, 6.0f, 50}, {100, 4.0f, 50}, true},       // down into it from over the roof
  };
  for (const auto& c : cases)
    EXPECT_EQ(car_box_blocks(box, c.from, c.to), c.blocked) << c.from.x << " " << c.from.z << " " << c.to.z;
}

}  // namespace
}  // namespace tarvelo::viewer::testing
