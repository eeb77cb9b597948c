#pragma once
// The records the model shaders read, byte for byte as the WGSL declares them, and the pure
// functions that fill them. Every field not filled is zero.

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/effects/frame_lighting.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>

namespace tarvelo::renderer {

inline constexpr int frame_ring_slots = light_ring_count * lights_per_ring;  // 90
inline constexpr int frame_interior_lamps = 8;
inline constexpr int frame_portals = 2;
inline constexpr int depth_passes = 14;
inline constexpr uint64_t depth_frame_stride = 256;
inline constexpr uint64_t depth_frame_buffer_bytes = depth_passes * depth_frame_stride;  // 3584

struct GpuLight {
  glm::vec4 diffuse;
  glm::vec4 ambient;
  glm::vec3 position;
  float pad0;
  glm::vec3 direction;
  float pad1;
  glm::vec4 size;
  glm::mat4 translation;
  glm::vec4 kind;  // x kind and flags, y array count, z spot exponent
  glm::vec4 attenuation;
  glm::vec4 array_step;
};

struct GpuFrame {
  GpuLight lights[1];  // the sun
  // The interior lamps follow the rings, so that the shaders read both through one array.
  GpuLight rings[frame_ring_slots];
  GpuLight interior[frame_interior_lamps];
  glm::ivec4 ring_counts[3];
  glm::vec4 fog_colour;
  glm::vec4 fog_distance;  // start, end, interior lamps, physical fall-off
  glm::mat4 view_projection;
  glm::vec4 eye;
  glm::vec4 shading;  // night ambient, FullBright lit
  glm::vec4 fog_sun;  // sun's way (or 0), eye x, eye z
  glm::vec4 fog_ring[fog_ring_colours];
  glm::mat4 portals[frame_portals];
  glm::vec4 portal_doors[frame_portals];
};

struct GpuDraw {
  glm::mat4 local;
  glm::mat4 local_normal;
  int32_t light_material;
  int32_t named_shader;
  int32_t matrix_index;
  float lod_bias;
};

struct GpuInstance {
  glm::mat4 transform;
  glm::mat4 normal;
  int32_t locals;
  int32_t ring;
  int32_t decal;
  int32_t portal;
};

struct GpuLocal {
  glm::mat4 matrix;
  glm::mat4 normal;
};

struct GpuDepthFrame {
  glm::mat4 view_projection;
  glm::mat4 portals[frame_portals];
  glm::vec4 portal_doors[frame_portals];
};

static_assert(sizeof(GpuLight) == 192 && offsetof(GpuLight, translation) == 80 &&
              offsetof(GpuLight, array_step) == 176);
static_assert(sizeof(GpuFrame) == 19552 && offsetof(GpuFrame, rings) == 192 &&
              offsetof(GpuFrame, interior) == 17472 && offsetof(GpuFrame, ring_counts) == 19008 &&
              offsetof(GpuFrame, view_projection) == 19088 && offsetof(GpuFrame, fog_ring) == 19200 &&
              offsetof(GpuFrame, portals) == 19392 && offsetof(GpuFrame, portal_doors) == 19520);
static_assert(sizeof(GpuDraw) == 144 && sizeof(GpuInstance) == 144 && sizeof(GpuLocal) == 128);
static_assert(sizeof(GpuDepthFrame) == 224 && offsetof(GpuDepthFrame, portal_doors) == 192);

inline constexpr uint64_t frame_uniform_bytes = sizeof(GpuFrame);

GpuLight pack_light(const LightRecord& light);
// Ring k's first nine lights at k · 9 onwards and its count at [k / 4][k mod 4].
void pack_light_rings(const LightRings& rings, GpuLight (&slots)[frame_ring_slots], glm::ivec4 (&counts)[3]);
// Without lighting only the view, the eye and the switches are filled.
GpuFrame pack_frame(const FrameView& view, const ShadingSwitches& switches);
// A doorway as the shaders read it: columns (centre, far cut), (across, across half),
// (up, up half), (eye, near cut), and the doors (far, near, opening half across, opening half up).
void pack_portal(const ModelPortal& portal, const glm::vec3& eye, glm::mat4& matrix, glm::vec4& doors);

GpuDraw pack_draw(const glm::mat4& local, int32_t light_material, int32_t named_shader, int32_t matrix_index,
                  float lod_bias);
GpuInstance pack_instance(const glm::mat4& transform, int32_t locals, int32_t ring, bool decal,
                          int32_t portal);
GpuLocal pack_local(const glm::mat4& matrix);
// The inverse transpose of the upper 3 × 3, with translation 0 and (0, 0, 0, 1) as fourth column.
glm::mat4 normal_matrix(const glm::mat4& transform);

// The doorways are written only in the camera's depth pre-pass; shadow passes keep them zero.
GpuDepthFrame pack_depth_frame(const glm::mat4& view_projection, const FrameLighting* lighting,
                               const glm::vec3& eye, bool camera_pass);
// Byte offset of depth pass n's record in the depth frame buffer.
inline constexpr uint64_t depth_frame_offset(uint32_t pass) { return uint64_t(pass) * depth_frame_stride; }

}  // namespace tarvelo::renderer
