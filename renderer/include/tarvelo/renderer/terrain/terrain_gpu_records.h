#pragma once
// The records the terrain, water and surface shaders read, byte for byte as their WGSL declares
// them, and the pure functions that fill them and size and split the draws.

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/models/model_gpu_records.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarvelo::renderer {

inline constexpr uint64_t terrain_slot_bytes = 256;  // one draw record per slot, chosen by dynamic offsets
inline constexpr uint64_t terrain_draw_bytes = 128;
inline constexpr uint64_t terrain_frame_bytes = 17632;
inline constexpr uint64_t terrain_depth_passes = 14;
inline constexpr uint64_t terrain_first_capacity = 32;
inline constexpr float water_tile_radius = 1536.0f;
inline constexpr float water_wave_strength = 0.22f;

// A terrain patch or a water layer's sheet.
struct GpuTerrainDraw {
  glm::mat4 mvp;
  glm::vec4 offset;   // xyz: the tile's local offset
  glm::vec4 uv_rect;  // xy added to, zw multiplied into the texture coordinates
  glm::vec4 uv_mode;  // x 1: coordinates follow the eye at (y, z), w texels a metre
  glm::vec4 grid;     // a tile's, from which its vertices' places follow (terrain_grid)
};

// A tile's water surface.
struct GpuSurfaceDraw {
  glm::mat4 mvp;
  glm::vec4 offset;  // the tile's local offset, y raised by the surface lift
  glm::vec4 eye;     // w: the water clock
  glm::vec4 params;  // x reflection view set, y surface lift, z wave strength
};

struct GpuTerrainFrame {
  glm::vec4 light_diffuse;
  glm::vec4 light_ambient;
  glm::vec4 light_direction;
  glm::vec4 fog_colour;
  glm::vec4 fog_distance;  // start, end, 0, physical fall-off
  GpuLight lights[frame_ring_slots];
  glm::ivec4 ring_counts[3];
  glm::vec4 shading;  // x: night ambient
  glm::vec4 fog_sun;  // the sun's way (0 when the ring is off), eye x, eye z
  glm::vec4 fog_ring[12];
};

static_assert(sizeof(GpuTerrainDraw) == terrain_draw_bytes && sizeof(GpuSurfaceDraw) <= terrain_draw_bytes);
static_assert(sizeof(GpuTerrainFrame) == terrain_frame_bytes && offsetof(GpuTerrainFrame, lights) == 80 &&
              offsetof(GpuTerrainFrame, ring_counts) == 17360 &&
              offsetof(GpuTerrainFrame, shading) == 17408 && offsetof(GpuTerrainFrame, fog_ring) == 17440);

GpuTerrainFrame pack_terrain_frame(const viewer::SceneEnvironment& environment,
                                   const ShadingSwitches& switches, const glm::vec3& eye);
GpuTerrainDraw pack_terrain_draw(const glm::mat4& view_projection, const glm::vec3& offset,
                                 const glm::vec4& uv_rect = {0, 0, 1, 1},
                                 const glm::vec4& uv_mode = {0, 0, 0, 0});

// A tile's vertices a row, metres between them and half the tile's width.
glm::vec4 terrain_grid(uint32_t samples, float sample_size);

// The capacity of a slot buffer that must hold count: from max(32, capacity), doubling.
uint64_t grown_slot_capacity(uint64_t capacity, uint64_t count);

struct IndexRun {
  uint32_t first = 0;
  uint32_t count = 0;
  bool operator==(const IndexRun&) const = default;
};

// The visible patches' index runs, those that follow each other merged into one.
std::vector<IndexRun> visible_index_runs(const std::vector<TerrainPatch>& patches,
                                         const std::function<bool(const TerrainPatch&)>& visible);

}  // namespace tarvelo::renderer
