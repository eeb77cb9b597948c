// Ring membership, replacement in full rings, the ring of an object, and light directions.

#include "tarvelo/renderer/effects/light_rings.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvelo::renderer {
namespace {

// The tag sits in the red diffuse channel, so a light can still be recognised once it is stored in
// a ring.
LightRecord tagged(float tag) {
  LightRecord light;
  light.diffuse = glm::vec4(tag, 0.0f, 0.0f, 1.0f);
  return light;
}

// Keeps the ring's storage order, so comparisons check which slot a light holds as well as whether
// it is there.
std::vector<float> tags(const std::vector<LightRecord>& ring) {
  std::vector<float> out;
  for (const LightRecord& light : ring) out.push_back(light.diffuse.x);
  return out;
}

TEST(LightRings, ResetSetsWidthsAndEmptiesEverything) {
  LightRings rings;
  // With 0 as the second argument the add width follows the third, 1000 / 10 = 100; the later
  // reset with 500 and 2000 gives separate widths of 50 and 200.
  rings.reset({0, 0, 0}, 0.0f, 1000.0f);
  EXPECT_FLOAT_EQ(rings.add_width, 100.0f);
  EXPECT_FLOAT_EQ(rings.lookup_width, 100.0f);
  rings.add(tagged(1), {150, 0, 0}, 10.0f);
  rings.reset({5, 5, 5}, 500.0f, 2000.0f);
  EXPECT_FLOAT_EQ(rings.add_width, 50.0f);
  EXPECT_FLOAT_EQ(rings.lookup_width, 200.0f);
  EXPECT_TRUE(rings.lights.empty());
  EXPECT_EQ(rings.ringed_count, 0u);
  for (int i = 0; i < light_ring_count; ++i) {
    EXPECT_TRUE(rings.ring_lights[i].empty());
    EXPECT_TRUE(rings.ring_distances[i].empty());
  }
}

TEST(LightRings, ALightEntersEveryRingItsBandReaches) {
  LightRings rings;
  rings.reset({0, 0, 0}, 0.0f, 1000.0f);
  // The bound of 110 is the ring width 100 plus the light's radius 10.
  rings.add(tagged(1), {0, 0, 150}, 10.0f);  // |100-150| and |200-150| <= 110, |300-150| > 110
  EXPECT_EQ(tags(rings.ring_lights[0]), std::vector<float>{1});
  EXPECT_EQ(tags(rings.ring_lights[1]), std::vector<float>{1});
  for (int i = 2; i < light_ring_count; ++i) EXPECT_TRUE(rings.ring_lights[i].empty()) << i;
  EXPECT_FLOAT_EQ(rings.ring_distances[0][0], 150.0f);
  // Counts lights, not memberships: this one stands in two rings.
  EXPECT_EQ(rings.ringed_count, 1u);

  rings.add(tagged(2), {5000, 0, 0}, 1.0f);  // beyond every ring: listed, not ringed
  EXPECT_EQ(rings.lights.size(), 2u);
  EXPECT_EQ(rings.ringed_count, 1u);
}

TEST(LightRings, AFullRingKeepsTheNearestNine) {
  LightRings rings;
  rings.reset({0, 0, 0}, 0.0f, 1000.0f);
  // Nine lights 10 to 50 m away: inside ring 0's band [0, 200], short of ring 1's [100, 300].
  for (int i = 0; i < lights_per_ring; ++i)
    rings.add(tagged(float(i)), {0, 0, 10.0f + 5.0f * static_cast<float>(i)}, 0.0f);
  ASSERT_EQ(rings.ring_lights[0].size(), 9u);
  EXPECT_TRUE(rings.ring_lights[1].empty());

  rings.add(tagged(100), {0, 0, 50.0f}, 0.0f);  // the farthest (tag 8 at 50) is as far: no change
  EXPECT_EQ(tags(rings.ring_lights[0]), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rings.ringed_count, 9u);

  rings.add(tagged(200), {0, 0, 12.0f}, 0.0f);  // nearer: replaces the farthest in place
  EXPECT_EQ(tags(rings.ring_lights[0]), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 200}));
  EXPECT_FLOAT_EQ(rings.ring_distances[0][8], 12.0f);
  // The displaced light is not subtracted, so the count is of lights that ever entered a ring
  // since the reset.
  EXPECT_EQ(rings.ringed_count, 10u);
  EXPECT_EQ(rings.lights.size(), 11u);
}

TEST(LightRings, RingOfAnObject) {
  LightRings rings;
  rings.reset({0, 0, 0}, 0.0f, 1000.0f);
  // The band's edge is inclusive: |300 - 400| = 100 still lets the light into ring 2.
  rings.add(tagged(1), {0, 0, 400}, 0.0f);  // rings 2 to 4 only
  EXPECT_EQ(rings.ring_index({0, 0, 950}, 0.0f), 0) << "ring 0 is empty";

  // Once ring 0 holds a light, lookups go by distance alone: 950 m gives ring 9 although that ring
  // is empty.
  rings.add(tagged(2), {0, 0, 50}, 0.0f);
  struct Case {
    glm::vec3 position;
    float radius;
    int ring;
  };
  // The radius is taken off before dividing: (250 - 60) / 100 = 1.9 gives ring 1, and 10 - 20
  // falls below zero and gives 0. Huge and NaN distances need handling before the conversion to
  // int, which is undefined for them.
  for (const Case& c : {Case{{950, 0, 0}, 0.0f, 9}, Case{{1500, 0, 0}, 0.0f, 9}, Case{{0, 250, 0}, 60.0f, 1},
                        Case{{10, 0, 0}, 20.0f, 0}, Case{{0, 0, 0}, 0.0f, 0},
                        Case{{std::numeric_limits<float>::max(), 0, 0}, 0.0f, 9},
                        Case{{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.0f, 0}}) {
    EXPECT_EQ(rings.ring_index(c.position, c.radius), c.ring) << c.position.x << " " << c.position.y;
  }

  rings.reset({0, 0, 0}, 100.0f, 0.0f);  // no lookup width
  // Puts a light in ring 0, so the 0 expected below comes from the zero lookup width and not from
  // the empty-ring rule.
  rings.add(tagged(3), {0, 0, 10}, 0.0f);
  EXPECT_EQ(rings.ring_index({0, 0, 900}, 0.0f), 0);
}

TEST(LightRings, LightDirections) {
  // Angles are in degrees, heading first, then the dive below the horizon. The tolerance absorbs
  // the tiny residue that the cosine of a float 90 degrees leaves.
  const glm::vec3 down = light_direction(0.0f, 90.0f);
  EXPECT_NEAR(down.x, 0.0f, 1e-6f);
  EXPECT_NEAR(down.y, -1.0f, 1e-6f);
  EXPECT_NEAR(down.z, 0.0f, 1e-6f);
  const glm::vec3 east = light_direction(90.0f, 0.0f);
  EXPECT_NEAR(east.x, 1.0f, 1e-6f);
  EXPECT_NEAR(east.y, 0.0f, 1e-6f);
  EXPECT_NEAR(east.z, 0.0f, 1e-6f);
  const glm::vec3 north = light_direction(0.0f, 0.0f);
  EXPECT_NEAR(north.z, -1.0f, 1e-6f);
}

}  // namespace
}  // namespace tarvelo::renderer
