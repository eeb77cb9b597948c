/*
 * Poses a two-matrix model at chosen frames and compares single matrix entries with values worked
 * out by hand. The helpers build a model whose matrix 1 sits at x = 7, so a test can tell a static
 * translation from an animated one. Both node_matrix_at and pose_at are checked, also for indices
 * that do not exist, and slerp is tested on its own.
 */
#include <tarvelo/formats/shapes/shape_model.h>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::formats {
namespace {

// Sine and cosine of 45 degrees; as y and w of a quaternion they make a 90 degree turn, because a
// quaternion holds half the angle.
constexpr float kHalf = 0.70710678f;

// Identity rotation in entries 0 to 8, translation in 9 to 11.
ShapeMatrix named(const char* name, float tx) {
  ShapeMatrix m;
  m.transform[0] = m.transform[4] = m.transform[8] = 1.0f;
  m.transform[9] = tx;
  m.name = name;
  return m;
}

ShapeModel model_with(std::vector<ShapeAnimNode> nodes) {
  ShapeModel m;
  m.matrices = {named("ROOT", 0), named("ARM", 7)};
  m.animations.push_back({10, 30, std::move(nodes)});
  return m;
}

ShapeAnimNode rotating(int32_t matrix) {
  // A quarter turn about y between frames 0 and 10.
  return {"n", matrix, {}, {{0, {0, 0, 0, 1}}, {10, {0, kHalf, 0, kHalf}}}};
}

TEST(ShapePose, RotationBlendsBetweenKeys) {
  const ShapeModel m = model_with({rotating(1)});
  // Halfway: an eighth turn, cos(45 deg) on the diagonal; translation stays static.
  ShapeMatrix half = m.node_matrix_at(0, 1, 5.0f);
  EXPECT_NEAR(half.transform[0], kHalf, 1e-5f);
  EXPECT_NEAR(half.transform[2], kHalf, 1e-5f);
  EXPECT_NEAR(half.transform[6], -kHalf, 1e-5f);
  EXPECT_EQ(half.transform[9], 7.0f);
  // Frames before the first key hold the first pose, and frames after the last key hold the last.
  for (float t : {-1.0f, 0.0f}) EXPECT_NEAR(m.node_matrix_at(0, 1, t).transform[0], 1.0f, 1e-6f) << t;
  for (float t : {10.0f, 20.0f}) {
    const ShapeMatrix end = m.node_matrix_at(0, 1, t);
    // The rotation formula 1 - 2y² gives 1 - 2 * 0.5 = 0 here, and 2yw gives 1.
    EXPECT_NEAR(end.transform[0], 1 - 2 * kHalf * kHalf, 1e-6f) << t;
    EXPECT_NEAR(end.transform[2], 2 * kHalf * kHalf, 1e-6f) << t;
  }
  EXPECT_EQ(m.animation_frame_count(0, 1), 10.0f);
  // Matrix 0 has no node in this model, so it has no frames; an animation index out of range gives
  // 0 as well.
  EXPECT_EQ(m.animation_frame_count(0, 0), 0.0f);
  EXPECT_EQ(m.animation_frame_count(3, 1), 0.0f);
}

TEST(ShapePose, PositionKeysMoveOnlyTheTranslation) {
  ShapeAnimNode mover{"n", 1, {{0, 0, 0, 0}, {4, 4, 8, -4}}, {}};
  ShapeModel m = model_with({mover});
  m.matrices[1].transform[1] = 0.25f;  // a static rotation part stays as it is
  // Frame 1 is a quarter of the way from (0, 0, 0) to (4, 8, -4), and the result replaces the
  // static x of 7.
  const ShapeMatrix p = m.node_matrix_at(0, 1, 1.0f);
  EXPECT_EQ(p.transform[9], 1.0f);
  EXPECT_EQ(p.transform[10], 2.0f);
  EXPECT_EQ(p.transform[11], -1.0f);
  EXPECT_EQ(p.transform[1], 0.25f);
}

TEST(ShapePose, MatrixZeroAndMissingMatrices) {
  const ShapeModel m = model_with({rotating(0), rotating(1), {"late", 1, {{0, 9, 9, 9}}, {}}});
  const std::vector<ShapeMatrix> pose = m.pose_at(0, 10.0f);
  ASSERT_EQ(pose.size(), 2u);
  EXPECT_EQ(pose[0], m.matrices[0]) << "matrix 0 is never animated";
  EXPECT_EQ(pose[1].transform[9], 9.0f) << "a later node for the same matrix overwrites where it writes";
  // The rotation of the earlier node survives, since the later one has only a position key.
  EXPECT_NEAR(pose[1].transform[2], 1.0f, 1e-6f);
  EXPECT_EQ(m.pose_at(5, 3.0f), m.matrices);
  EXPECT_EQ(m.node_matrix_at(0, 0, 10.0f), m.matrices[0]);
  const ShapeMatrix missing = m.node_matrix_at(0, 9, 1.0f);
  for (float f : missing.transform) EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(missing.name, "");
}

TEST(ShapePose, SlerpTakesTheShorterArcAndNormalises) {
  const ShapeQuaternion a{0, 0, 0, 1}, b{0, -kHalf, 0, -kHalf};  // b is a quarter turn, written negated
  const ShapeQuaternion mid = slerp(a, b, 0.5f);
  // The dot product of a and b is negative, so b must be negated first. The result is an eighth
  // turn, whose half angle is pi / 8.
  EXPECT_NEAR(mid.w, std::cos(M_PI / 8), 1e-5);
  EXPECT_NEAR(mid.y, std::sin(M_PI / 8), 1e-5);
  // Nearly equal quaternions blend linearly and come out with unit length.
  const ShapeQuaternion near = slerp({0, 0, 0, 2}, {0, 0.01f, 0, 2}, 0.5f);
  EXPECT_NEAR(near.x * near.x + near.y * near.y + near.z * near.z + near.w * near.w, 1.0f, 1e-6f);
  // The y values 0 and 0.01 average to 0.005, and 0.005 / 2 = 0.0025. Scaling to unit length keeps
  // this ratio.
  EXPECT_NEAR(near.y / near.w, 0.0025f, 1e-5f);
}

}  // namespace
}  // namespace tarvelo::formats
