// The terrain's uniform records and the sizing and merging of its draws.

#include "tarvelo/renderer/terrain/terrain_gpu_records.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

TEST(TerrainRecords, SlotBuffersGrowFromThirtyTwoByDoubling) {
  // 40 does not fit in 32 and takes 64; 65 takes 128. A capacity of 128 stays for 40 slots, so
  // buffers do not shrink, and a count of 0 still gives 32.
  struct Case {
    uint64_t capacity, count, grown;
  } cases[] = {{0, 1, 32}, {0, 40, 64}, {0, 65, 128}, {64, 65, 128}, {128, 40, 128}, {0, 0, 32}};
  for (const Case& c : cases) EXPECT_EQ(grown_slot_capacity(c.capacity, c.count), c.grown) << c.count;
  // 64 slots in 16384 bytes are 256 bytes a slot.
  EXPECT_EQ(grown_slot_capacity(0, 40) * terrain_slot_bytes, 16384u);
}

TEST(TerrainRecords, VisiblePatchesThatFollowEachOtherMergeIntoOneRun) {
  std::vector<TerrainPatch> patches(256);
  for (uint32_t i = 0; i < patches.size(); ++i) {
    patches[i].first_index = i * 1536;
    patches[i].index_count = 1536;
  }
  // Patches are hidden by their place in the index list, not in the vector, so the numbers still
  // hold after the swap below.
  auto runs_without = [&](std::vector<uint32_t> hidden) {
    return visible_index_runs(patches, [&](const TerrainPatch& p) {
      return std::find(hidden.begin(), hidden.end(), p.first_index / 1536) == hidden.end();
    });
  };
  EXPECT_EQ(runs_without({10}), (std::vector<IndexRun>{{0, 10 * 1536}, {11 * 1536, 245 * 1536}}));
  EXPECT_EQ(runs_without({}), (std::vector<IndexRun>{{0, 256 * 1536}}));
  // Hiding patches at the ends leaves 2 to 254 as one unbroken run.
  EXPECT_EQ(runs_without({0, 1, 255}).size(), 1u);
  // Patches whose runs do not follow each other stay apart even when both are visible.
  std::swap(patches[3], patches[4]);
  EXPECT_EQ(runs_without({}).size(), 4u);  // 0-2, 4, 3, 5-255
}

TEST(TerrainRecords, FrameFromTheEnvironment) {
  viewer::SceneEnvironment env;
  env.sun_colour = {0.9f, 0.8f, 0.7f, 1};
  env.light_direction = {0, -2, 0};
  env.fog_colour = {0.5f, 0.6f, 0.7f, 0.8f};
  env.fog_start = 100;
  env.fog_end = 900;
  env.sun_way = {1, 0};
  env.fog_ring[11] = {0.1f, 0.2f, 0.3f};
  env.rings.ring_lights[2].resize(12);
  env.rings.ring_lights[2][8].diffuse = {1, 0, 0, 1};
  env.rings.ring_lights[5].resize(3);
  ShadingSwitches switches;
  switches.physical_light_falloff = true;
  switches.night_ambient = 0.25f;
  GpuTerrainFrame f = pack_terrain_frame(env, switches, {10, 20, 30});
  EXPECT_EQ(f.light_direction, glm::vec4(0, -2, 0, 0));
  EXPECT_EQ(f.fog_distance, glm::vec4(100, 900, 0, 1));
  // Counts are packed four to a vector: ring 2 is [0][2] and ring 5 is [1][1].
  EXPECT_EQ(f.ring_counts[0][2], 9);  // twelve entries, nine used
  EXPECT_EQ(f.ring_counts[1][1], 3);
  // Each ring has nine places in the flat light array, so light 8 of ring 2 is at 26.
  EXPECT_EQ(f.lights[2 * 9 + 8].diffuse, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(f.shading.x, 0.25f);
  // The first two values are sun_way, zeroed while the ring is off; the others are x and z of the
  // position passed in.
  EXPECT_EQ(f.fog_sun, glm::vec4(0, 0, 10, 30));  // the ring is off
  EXPECT_EQ(f.fog_ring[11], glm::vec4(0.1f, 0.2f, 0.3f, 1));
  env.fog_ring_on = 1;
  f = pack_terrain_frame(env, switches, {10, 20, 30});
  EXPECT_EQ(f.fog_sun, glm::vec4(1, 0, 10, 30));

  const GpuTerrainDraw d = pack_terrain_draw(glm::mat4(2.0f), {1, 2, 3});
  // The offset is applied before the matrix: 2 times (1, 2, 3, 1) is (2, 4, 6, 2).
  EXPECT_EQ(d.mvp[3], glm::vec4(2, 4, 6, 2));
  EXPECT_EQ(d.offset, glm::vec4(1, 2, 3, 0));
  EXPECT_EQ(d.uv_rect, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(d.uv_mode, glm::vec4(0));
}

}  // namespace
}  // namespace tarvelo::renderer
