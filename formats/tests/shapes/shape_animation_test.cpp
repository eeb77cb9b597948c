/*
 * Builds animation records by hand, sets them in a small shape that would otherwise load, and
 * checks what parse_binary_shape makes of them. The helpers nest: keys go into controllers,
 * controllers into nodes, nodes into an animation, and with_animations adds the points, UVs,
 * levels and matrices around it. One test follows keys and name binding; the other damages the
 * animation data and expects the shape itself to load without an error.
 */
#include <tarvelo/formats/shapes/shape_binary.h>

#include <gtest/gtest.h>

#include "shape_test_builder.h"

namespace tarvelo::formats {
namespace {

using namespace shape_test;

Bytes linear_key(uint32_t frame, std::initializer_list<float> v) { return rec(19, u32({frame}) + f32(v)); }
Bytes slerp_key(uint32_t frame) { return rec(23, u32({frame}) + f32({0, 0, 0, 1})); }
// Four rotation values come first, then three further floats that must not end up in the parsed
// key.
Bytes tcb_key(uint32_t frame) { return rec(20, u32({frame}) + f32({0, 1, 0, 0, 0.5f, 0.5f, 0.5f})); }
Bytes controllers(const std::vector<Bytes>& c) { return table(25, c); }
Bytes node(const std::u16string& name, const std::vector<Bytes>& ctrl) {
  return rec(26, controllers(ctrl), name);
}
Bytes animation(const std::vector<Bytes>& nodes) { return rec(28, u32({10, 30}) + table(27, nodes)); }
Bytes moving(const std::u16string& name) { return node(name, {table(21, {linear_key(0, {1, 2, 3})})}); }

ShapeModel with_animations(const Bytes& animations) {
  return parse_binary_shape(
      body({points(3), uv_points(1), simple_lods(), animations,
            matrices({matrix(u"ROOT", {}), matrix(u"Wheel", {}), matrix(u"WHEEL", {})})}));
}

// A node survives when at least one key suits its controller. Token 22, a token 20 key under 21
// and a token 19 key under 24 yield none, so two of the four nodes remain.
TEST(ShapeAnimations, KeysAndBindingByName) {
  const ShapeModel m = with_animations(
      table(29, {animation({
                    node(u"wheel", {table(21, {linear_key(0, {1, 2, 3}), linear_key(5, {4, 5})}),
                                    table(24, {slerp_key(0), tcb_key(8)})}),
                    node(u"nothing", {table(21, {linear_key(1, {0, 0, 0})})}),
                    node(u"empty", {}),
                    node(u"odd pairs", {rec(22, u32({1}) + linear_key(0, {1, 1, 1})), table(21, {tcb_key(0)}),
                                        table(24, {linear_key(0, {})})}),
                })}));
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.animations.size(), 1u);
  EXPECT_EQ(m.animations[0].frame_count, 10u);
  EXPECT_EQ(m.animations[0].frame_rate, 30u);
  const auto& nodes = m.animations[0].nodes;
  ASSERT_EQ(nodes.size(), 2u) << "nodes without keys (also tcb_pos and mismatched keys) are left out";
  EXPECT_EQ(nodes[0].matrix, 1) << "first matrix whose name matches without regard to case";
  // The second key supplies just two coordinates, 4 and 5, so its z reads as 0.
  EXPECT_EQ(nodes[0].position_keys, (std::vector<ShapePositionKey>{{0, 1, 2, 3}, {5, 4, 5, 0}}));
  ASSERT_EQ(nodes[0].rotation_keys.size(), 2u);
  EXPECT_EQ(nodes[0].rotation_keys[1], (ShapeRotationKey{8, {0, 1, 0, 0}}))
      << "tension/continuity/bias not read";
  EXPECT_EQ(nodes[1].name, "nothing");
  EXPECT_EQ(nodes[1].matrix, -1);
}

TEST(ShapeAnimations, FaultsDropAllAnimationsButNotTheShape) {
  const Bytes good = animation({moving(u"ROOT")});
  struct Case {
    const char* what;
    Bytes record;
    size_t animations;
  };
  // A table that runs out early keeps what was read, here 2 of 5 counted animations. A malformed
  // animation is harsher: it discards the good ones before it too.
  const std::vector<Case> cases = {
      {"fewer animations than counted", rec(29, u32({5}) + good + good), 2},
      {"count 0", rec(29, u32({0}) + good), 0},
      {"no count", rec(29, "ab"), 0},
      {"wrong node id in the third animation",
       table(29, {good, good, rec(28, u32({1, 1}) + table(27, {rec(25, u32({0}))}))}), 0},
      {"animation without frame rate", table(29, {good, rec(28, u32({1}))}), 0},
      {"animation without anim_nodes", table(29, {rec(28, u32({1, 2}) + rec(25))}), 0},
      {"anim_nodes count 0 gives an animation without nodes",
       table(29, {rec(28, u32({1, 2}) + rec(27, u32({0})))}), 1},
      {"huge key count ends with the record",
       table(29, {animation({node(u"a", {rec(21, u32({0xFFFFFFFF}) + linear_key(0, {}))})})}), 1},
  };
  for (const Case& c : cases) {
    const ShapeModel m = with_animations(c.record);
    EXPECT_EQ(m.error, "") << c.what;
    EXPECT_EQ(m.animations.size(), c.animations) << c.what;
  }
}

}  // namespace
}  // namespace tarvelo::formats
