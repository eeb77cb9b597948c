/*
 * Packs scene and tile values into the uniform records the terrain shaders read, and holds the
 * sizing and index-merging arithmetic that drawing relies on. The functions keep no state: callers
 * pack a record, copy it into a slot and upload it themselves.
 */
#include "tarvelo/renderer/terrain/terrain_gpu_records.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace tarvelo::renderer {

GpuTerrainFrame pack_terrain_frame(const viewer::SceneEnvironment& env, const ShadingSwitches& switches,
                                   const glm::vec3& eye) {
  GpuTerrainFrame f{};
  f.light_diffuse = env.sun_colour;
  f.light_ambient = env.ambient_colour;
  f.light_direction = glm::vec4(env.light_direction, 0.0f);
  f.fog_colour = env.fog_colour;
  f.fog_distance = {env.fog_start, env.fog_end, 0.0f, switches.physical_light_falloff ? 1.0f : 0.0f};
  pack_light_rings(env.rings, f.lights, f.ring_counts);
  f.shading = {switches.night_ambient, 0.0f, 0.0f, 0.0f};
  f.fog_sun = {0.0f, 0.0f, eye.x, eye.z};
  // With the ring off, x and y stay zero; the eye's position in z and w is set either way.
  if (env.fog_ring_on) {
    f.fog_sun.x = env.sun_way.x;
    f.fog_sun.y = env.sun_way.y;
  }
  for (size_t i = 0; i < env.fog_ring.size(); ++i) f.fog_ring[i] = glm::vec4(env.fog_ring[i], 1.0f);
  return f;
}

GpuTerrainDraw pack_terrain_draw(const glm::mat4& view_projection, const glm::vec3& offset,
                                 const glm::vec4& uv_rect, const glm::vec4& uv_mode) {
  GpuTerrainDraw d{};
  // Translation is applied first, so vertices stay relative to their tile. The grid field stays
  // zero here and the caller fills it in.
  d.mvp = view_projection * glm::translate(glm::mat4(1.0f), offset);
  d.offset = glm::vec4(offset, 0.0f);
  d.uv_rect = uv_rect;
  d.uv_mode = uv_mode;
  return d;
}

// Vertices per side, spacing and half width: 256 samples of 0.5 give {257, 0.5, 64, 0}.
glm::vec4 terrain_grid(uint32_t samples, float sample_size) {
  return {float(samples + 1), sample_size, float(samples) * sample_size / 2, 0.0f};
}

// Doubles until count fits, never shrinking: from 300, a count of 700 gives 1200.
uint64_t grown_slot_capacity(uint64_t capacity, uint64_t count) {
  uint64_t grown = std::max(terrain_first_capacity, capacity);
  while (grown < count) grown *= 2;
  return grown;
}

std::vector<IndexRun> visible_index_runs(const std::vector<TerrainPatch>& patches,
                                         const std::function<bool(const TerrainPatch&)>& visible) {
  std::vector<IndexRun> runs;
  bool open = false;
  for (const TerrainPatch& p : patches) {
    if (!visible(p)) {
      open = false;
      continue;
    }
    // Checking open first keeps back() off an empty list. Four patches of 6 indices with the third
    // hidden give {0, 12} and {18, 6}.
    if (open && runs.back().first + runs.back().count == p.first_index) {
      runs.back().count += p.index_count;
    } else {
      runs.push_back({p.first_index, p.index_count});
      open = true;
    }
  }
  return runs;
}

}  // namespace tarvelo::renderer
