/*
 * Compares glm values component by component within an absolute tolerance, giving a gtest result
 * that names the mismatch, and carries positions or directions through a matrix.
 */
#pragma once
// Close-enough comparisons of glm vectors and matrices, for the pose tests.

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <sstream>

namespace tarvelo::viewer::testing {

inline ::testing::AssertionResult near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
  for (int i = 0; i < 3; ++i) {
    // Negated on purpose: a NaN difference makes <= false and so fails, where a plain > would let
    // it pass.
    if (!(std::abs(a[i] - b[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                           << ", " << b.y << ", " << b.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-4f) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!(std::abs(a[c][r] - b[c][r]) <= tolerance)) {
        std::ostringstream out;
        out << "column " << c << " row " << r << ": " << a[c][r] << " vs " << b[c][r];
        return ::testing::AssertionFailure() << out.str();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The 1 in w applies the translation, and the 0 below leaves it out. Nothing divides by w, so a
// perspective matrix does not fit here.
inline glm::vec3 point(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
inline glm::vec3 direction(const glm::mat4& m, glm::vec3 v) { return glm::vec3(m * glm::vec4(v, 0.0f)); }

}  // namespace tarvelo::viewer::testing
