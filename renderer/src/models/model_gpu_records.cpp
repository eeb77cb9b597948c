/*
 * Converts the renderer's lighting, view and matrix data into the records that the shaders read.
 * Most records start zeroed, so lamps, portals and fog values that are not supplied read as zero.
 * Counts are cut to the fixed array sizes, and entries beyond them are dropped. The light, portal
 * and normal helpers are shared, which keeps their layout the same wherever they are packed.
 */
#include "tarvelo/renderer/models/model_gpu_records.h"

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

namespace tarvelo::renderer {

GpuLight pack_light(const LightRecord& light) {
  GpuLight out{};
  out.diffuse = light.diffuse;
  out.direction = light.direction;
  out.size = light.size;
  out.translation = light.translation;
  // An array count below 2 is stored as 0, so a single light reads as no array: 1 gives 0, while 4
  // gives 4.
  out.kind = {light.kind, light.array_count < 2 ? 0.0f : float(light.array_count), light.spot_exponent, 0.0f};
  out.attenuation = light.attenuation;
  out.array_step = light.array_step;
  return out;
}

void pack_light_rings(const LightRings& rings, GpuLight (&slots)[frame_ring_slots], glm::ivec4 (&counts)[3]) {
  for (int r = 0; r < light_ring_count; ++r) {
    const auto& ring = rings.ring_lights[size_t(r)];
    const int count = int(std::min<size_t>(ring.size(), lights_per_ring));
    // Each ring owns a fixed block of slots, whether full or not. Slots past the ring's count are
    // not written, so the caller must pass cleared ones.
    for (int i = 0; i < count; ++i) slots[r * lights_per_ring + i] = pack_light(ring[size_t(i)]);
    // Counts are packed four to a vector: ring 5 goes to the second component of counts[1].
    counts[r / 4][r % 4] = count;
  }
}

// The matrix is only a carrier for four vectors and must not be used as a transform. Each column
// holds a point or an axis in xyz and the matching limit in w.
void pack_portal(const ModelPortal& p, const glm::vec3& eye, glm::mat4& matrix, glm::vec4& doors) {
  matrix[0] = glm::vec4(p.centre, p.far_cut);
  matrix[1] = glm::vec4(p.across, p.across_half);
  matrix[2] = glm::vec4(p.up, p.up_half);
  matrix[3] = glm::vec4(eye, p.near_cut);
  doors = {p.far_door, p.near_door, p.opening_half_across, p.opening_half_up};
}

namespace {

void pack_portals(const FrameLighting& lighting, const glm::vec3& eye, glm::mat4 (&matrices)[frame_portals],
                  glm::vec4 (&doors)[frame_portals]) {
  const size_t count = std::min<size_t>(lighting.portals.size(), frame_portals);
  for (size_t i = 0; i < count; ++i) pack_portal(lighting.portals[i], eye, matrices[i], doors[i]);
}

}  // namespace

GpuFrame pack_frame(const FrameView& view, const ShadingSwitches& switches) {
  GpuFrame f{};
  f.view_projection = view.view_projection;
  f.eye = glm::vec4(view.eye, 1.0f);
  f.shading = {switches.night_ambient, switches.light_fullbright ? 1.0f : 0.0f, 0.0f, 0.0f};
  f.fog_distance.w = switches.physical_light_falloff ? 1.0f : 0.0f;
  f.fog_sun = {0.0f, 0.0f, view.eye.x, view.eye.z};
  // Without lighting the view, eye and switches are still valid, while lights, fog and portals
  // stay zero.
  if (!view.lighting) return f;
  const FrameLighting& l = *view.lighting;

  f.lights[0].diffuse = l.sun_diffuse;
  f.lights[0].ambient = l.sun_ambient;
  f.lights[0].direction = l.sun_direction;
  pack_light_rings(l.rings, f.rings, f.ring_counts);
  const int interior = int(std::min<size_t>(l.interior_lamps.size(), frame_interior_lamps));
  for (int i = 0; i < interior; ++i) f.interior[i] = pack_light(l.interior_lamps[size_t(i)]);

  f.fog_colour = l.fog_colour;
  f.fog_distance.x = l.fog_start;
  f.fog_distance.y = l.fog_end;
  // The shader gets the number of interior lamps through this spare component, already cut to the
  // array size.
  f.fog_distance.z = float(interior);
  if (l.fog_ring_on) {
    f.fog_sun.x = l.sun_way.x;
    f.fog_sun.y = l.sun_way.y;
  }
  for (int i = 0; i < fog_ring_colours; ++i) f.fog_ring[i] = glm::vec4(l.fog_ring[size_t(i)], 1.0f);
  pack_portals(l, view.eye, f.portals, f.portal_doors);
  return f;
}

// The inverse transpose keeps normals perpendicular to surfaces under uneven scaling. Reducing to
// 3x3 first drops the translation, which must not affect a direction.
glm::mat4 normal_matrix(const glm::mat4& transform) {
  return glm::mat4(glm::transpose(glm::inverse(glm::mat3(transform))));
}

GpuDraw pack_draw(const glm::mat4& local, int32_t light_material, int32_t named_shader, int32_t matrix_index,
                  float lod_bias) {
  GpuDraw d{};
  d.local = local;
  d.local_normal = glm::transpose(glm::inverse(local));
  d.light_material = light_material;
  d.named_shader = named_shader;
  d.matrix_index = matrix_index;
  d.lod_bias = lod_bias;
  return d;
}

GpuInstance pack_instance(const glm::mat4& transform, int32_t locals, int32_t ring, bool decal,
                          int32_t portal) {
  GpuInstance out{};
  out.transform = transform;
  out.normal = normal_matrix(transform);
  out.locals = locals;
  out.ring = ring;
  out.decal = decal ? 1 : 0;
  out.portal = portal;
  return out;
}

GpuLocal pack_local(const glm::mat4& matrix) { return {matrix, normal_matrix(matrix)}; }

GpuDepthFrame pack_depth_frame(const glm::mat4& view_projection, const FrameLighting* lighting,
                               const glm::vec3& eye, bool camera_pass) {
  GpuDepthFrame out{};
  out.view_projection = view_projection;
  // Only camera passes carry portals; in a shadow-map pass they stay zero, and draw_depth picks no
  // portal pipeline there.
  if (camera_pass && lighting) pack_portals(*lighting, eye, out.portals, out.portal_doors);
  return out;
}

}  // namespace tarvelo::renderer
