// A seated engineer leans with the mouse wheel: 8 cm a step along the ray, never beyond 0.6 m,
// and back to his seat, never past it.
#include <limits>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer::testing {
namespace {

TEST(EngineerLean, StepsAlongTheRayOutToItsReachAndBack) {
  Engineer engineer;
  engineer.sit(0);
  engineer.lean(glm::vec3(0, 0, -2), 1);
  EXPECT_NEAR(engineer.state().head_target.z, -0.08f, 1e-6f);
  engineer.lean(glm::vec3(0, 0, -1), 20);
  EXPECT_NEAR(glm::length(engineer.state().head_target), 0.6f, 1e-5f);
  engineer.lean(glm::vec3(0, 0, -1), -1);
  EXPECT_NEAR(glm::length(engineer.state().head_target), 0.52f, 1e-5f);
  engineer.lean(glm::vec3(1, 0, 0), -20);
  EXPECT_EQ(engineer.state().head_target, glm::vec3(0.0f));
  engineer.lean(glm::vec3(0, 0, 1e-5f), 3);
  EXPECT_EQ(engineer.state().head_target, glm::vec3(0.0f)) << "a ray of no length leans nowhere";
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    engineer.lean(glm::vec3(bad, 0, -1), 3);
    EXPECT_EQ(engineer.state().head_target, glm::vec3(0.0f)) << "a ray that is no number leans nowhere";
  }

  // Standing, or leaning out of a window, he does not lean.
  Engineer standing;
  standing.state_for_tests().mode = kEngineerStanding;
  standing.lean(glm::vec3(0, 0, -1), 2);
  EXPECT_EQ(standing.state().head_target, glm::vec3(0.0f));
  engineer.state_for_tests().head_out = true;
  engineer.lean(glm::vec3(0, 0, -1), 2);
  EXPECT_EQ(engineer.state().head_target, glm::vec3(0.0f));
}

}  // namespace
}  // namespace tarvelo::viewer::testing
