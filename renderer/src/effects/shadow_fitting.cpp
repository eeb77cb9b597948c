// Fitting the shadow maps: sun cascades with texel snapping and a cache, the cab's focus map, and
// the choice of the lamps that throw shadows.

#include "tarvelo/renderer/effects/scene_effects.h"

#include "scene_effects_impl.h"

#include "tarvelo/renderer/sky/luminance.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// In the helpers below, directions are unit vectors and angles are in radians.
constexpr float pi = 3.14159265358979f;

// Takes the y of a unit direction, not a height. lookAtRH fails when up and view direction are
// parallel, so a nearly vertical direction gets +z as up.
glm::vec3 map_up(float height) { return std::abs(height) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0); }

// Orthographic, x and y in -r..r, view depth near..far onto 0..1.
glm::mat4 orthographic(float r, float near, float far) { return glm::orthoRH_ZO(-r, r, -r, r, near, far); }

// Perspective with equal scales, view depth near onto 0 and far onto 1.
glm::mat4 perspective(float scale, float near, float far) {
  // glm indexes columns first, so m[2][3] = -1 puts the view depth into w. With near 1 and far 3,
  // depth 3 gives (4.5 - 1.5) / 3 = 1.
  glm::mat4 m(0.0f);
  m[0][0] = scale;
  m[1][1] = scale;
  m[2][2] = far / (near - far);
  m[2][3] = -1;
  m[3][2] = -far * near / (far - near);
  return m;
}

float round_half_away(float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

float lamp_reach_of(const LightRecord& l) { return (l.attenuation[1] + l.attenuation[2]) * l.size[2]; }

glm::vec3 lamp_way(const LightRecord& l) {
  const float length = glm::length(l.direction);
  return length > 0.0001f ? l.direction / length : glm::vec3(0, -1, 0);
}

}  // namespace

// Returns the share of the lamp's light at a point, 0 to 1. The point goes into the lamp's own
// space with z along the beam; d is then its distance from the middle, 1 at the edge, in a shape
// set by kind. Unknown kinds and points out of reach give 0.
float lamp_factor(const LightRecord& light, const glm::vec3& point) {
  const glm::vec4 p = light.translation * glm::vec4(point, 1.0f);
  const glm::vec4& size = light.size;
  const glm::vec4& att = light.attenuation;
  const float reach = lamp_reach_of(light);
  float d;
  switch (int(light.kind) & 31) {
    case 1:
      if (!(p.z > 0 && p.z <= reach)) return 0;
      d = (std::sqrt(p.x * p.x + p.y * p.y) - size[3]) / (p.z * size[1]);
      break;
    case 4:
      if (!(p.z > 0 && p.z <= reach)) return 0;
      d = std::sqrt((p.x / size[0]) * (p.x / size[0]) + (p.y / size[1]) * (p.y / size[1])) / p.z;
      break;
    case 2: {
      if (!(std::abs(p.z) <= reach)) return 0;
      const float x = size[2] * p.x / size[0], y = size[2] * p.y / size[1];
      d = std::sqrt(x * x + y * y + p.z * p.z) / size[2];
      break;
    }
    case 3:
      if (!(p.z > 0 && p.z <= reach)) return 0;
      d = std::max(std::abs(p.x) / size[0], std::abs(p.y) / size[1]);
      break;
    default:
      return 0;
  }
  if (!std::isfinite(d)) return 0;
  const float e = light.spot_exponent / 128;
  // The inner part up to 1 - e stays fully lit and the rest fades: with e 0.5, d 0.75 becomes 0.5.
  // With e 0 the edge is hard, and the 0 / 0 exactly on it is caught by the last isfinite.
  if (e < 1) d = d < 1 - e ? 0 : (d - 1 + e) / std::abs(e);
  if (d > 1) return 0;
  float f = std::clamp(1 - d, 0.0f, 1.0f);
  // k runs from 0 where the falloff starts to att[2] at full reach. With size[2] 10, att[1] 1 and
  // att[2] 2, z 20 gives k 1: linear leaves 0.5, quadratic 0.75.
  if (p.z > att[1] * size[2] && size[2] > 0 && att[2] > 0) {
    const float k = p.z / size[2] - att[1];
    const int falloff = int(att[0]);
    if (falloff == 2) f *= 1 - k / att[2];
    if (falloff == 1) f *= 1 - k * k / (att[2] * att[2]);
  }
  f = std::max(f, 0.0f);
  return std::isfinite(f) ? f : 0;
}

// Cuts the view into depth slices and fits a square sun map around each. Near slices are refitted
// on each call; far ones may keep an earlier map, which drawn reports. It also sets cascades, from
// which fit_focus_map takes its layer.
void SceneEffects::Impl::fit_cascades(const glm::vec3& towards, const glm::mat4& inverse_view) {
  const float distance = std::min(settings.shadow_distance, camera.far);
  const float nz = std::max(camera.near, 0.05f);
  const uint32_t c = std::clamp<uint32_t>(settings.shadow_cascades, 2, 4);
  cascades = c;
  const float side = float(shadow_map_side(settings.shadow_quality));
  const uint32_t every_frame = !settings.shadow_cache ? c : (c > 2 ? c - 2 : c - 1);
  ++frame_counter;

  const glm::vec3 right = glm::normalize(glm::vec3(inverse_view[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(inverse_view[1]));
  const float t = std::tan(camera.fov / 2), tx = t * camera.aspect;

  float near_f = nz;
  for (uint32_t f = 0; f < c; ++f) {
    const float p = float(f + 1) / float(c);
    // Mostly logarithmic steps, for finer texels close by, with a fifth of even steps so the first
    // slice is not tiny: near 0.1, distance 1000 and 4 cascades put the first split at 0.8 * 1 +
    // 0.2 * 250.1 = 50.8.
    const float far_f = 0.8f * nz * std::pow(distance / nz, p) + 0.2f * (nz + (distance - nz) * p);
    const glm::vec3 centre = camera.eye + forward * ((near_f + far_f) / 2);
    // The radius of a sphere around the slice's eight corners. It does not change when the view
    // turns, so the texel size holds still.
    float m = 0;
    for (float z : {near_f, far_f})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
          m = std::max(
              m, glm::length(camera.eye + forward * z + right * (z * tx * sx) + up * (z * t * sy) - centre));
    near_f = far_f;

    CascadeCache& cached = cache[f];
    const bool may_cache = f >= every_frame;
    // The quarter steps absorb float noise in m. A cacheable slice gets a tenth more as room to
    // move: m 10.1 gives 10.25 without the margin and 11.25 with it.
    const float r = may_cache ? std::ceil(4 * 1.1f * m) / 4 : std::ceil(4 * m) / 4;
    // An old map serves again while its sphere still holds the slice and the sun has turned less
    // than about 0.57 degrees. The parity test allows this on every other call at most, and two
    // cacheable cascades take opposite calls.
    if (may_cache && cached.valid && cached.generation == generation &&
        cached.radius >= glm::length(centre - cached.centre) + r / 1.1f &&
        glm::dot(cached.sun, towards) > 0.99995f && ((f - every_frame + frame_counter) & 1) == 1) {
      drawn[f] = false;
      block.cascades[f] = pass_matrices[f];
      block.splits[f] = far_f;
      block.texel[f] = cached.texel;
      continue;
    }
    drawn[f] = true;
    // The eye stands 300 outside the sphere on the sun's side, to catch casters beyond the slice.
    // With r 50 the slice fills depths 300 to 400, and 400 is the far plane.
    const glm::vec3 light_eye = centre + towards * (r + 300);
    glm::mat4 matrix = orthographic(r, 0, 2 * r + 300) * glm::lookAtRH(light_eye, centre, map_up(towards.y));
    // The world origin on a whole texel, so a still or slowly moving view keeps a stable map.
    const float h = side / 2;
    for (int axis = 0; axis < 2; ++axis) {
      const float v = matrix[3][axis] * h;
      matrix[3][axis] += (round_half_away(v) - v) / h;
    }
    block.cascades[f] = matrix;
    pass_matrices[f] = matrix;
    block.splits[f] = far_f;
    block.texel[f] = 2 * r / side;
    cached = {centre, r, towards, 2 * r / side, generation, true};
  }
}

// Fits one more map around the cab, on the layer after the cascades. It reads cascades and
// block.sun, so both must be set before. An early return leaves focus_params.x at 0, which means
// no focus map.
void SceneEffects::Impl::fit_focus_map(const std::optional<ShadowFocus>& cab) {
  focus_on = false;
  block.focus_params.x = 0;
  const uint32_t layer = cascades;
  if (!effects_run || cascades == 0 || !settings.shadow_cab || !cab || !(cab->radius > 0) ||
      layer >= sun_map.layers || !sun_map.layer(layer))
    return;
  const glm::vec3 towards(block.sun);
  const float r = cab->radius;
  const float axis_length = glm::length(cab->axis);
  glm::vec3 up = axis_length >= 0.001f ? cab->axis / axis_length : glm::vec3(0.0f);
  // An axis within about 18 degrees of the sun line is too close to the view direction to serve as
  // up.
  if (axis_length < 0.001f || std::abs(glm::dot(towards, up)) > 0.95f) up = map_up(towards.y);
  const glm::vec3 light_eye = cab->centre + towards * (r + 300);
  const glm::mat4 matrix = orthographic(r, 0, 2 * r + 300) * glm::lookAtRH(light_eye, cab->centre, up);
  pass_matrices[layer] = matrix;
  drawn[layer] = true;
  focus_layer = layer;
  focus_on = true;
  block.focus = matrix;
  const float side = float(shadow_map_side(settings.shadow_quality));
  const float texel = 2 * r / side;
  const float soft = std::clamp(settings.shadow_softness, 0.5f, 4.0f);
  block.focus_params = {float(layer + 1), texel,
                        (std::max(0.004f / texel, soft) + 4 + 0.5f * soft) * 2 / side, 0.004f};
}

// Scores the gathered lamps by how brightly they light a sphere around the focus and gives the
// best ones a shadow map each. The ids are zeroed first, so an early return leaves no old lamp in
// the block.
void SceneEffects::Impl::choose_lamp_shadows(const std::optional<ShadowFocus>& focus, bool in_flight) {
  lamp_shadows = 0;
  lamp_candidates = 0;
  lamp_focus_radius = 0;
  block.lamp_shadow_ids = {};
  block.lamp_shadow_keys = {};
  block.lamp_shadow_params = glm::vec4(0.0f);
  block.lamp_focus = glm::vec4(0.0f);
  if (!lamp_shadows_run) {
    chosen_last.clear();
    return;
  }
  glm::vec3 centre;
  float r;
  if (focus && focus->radius > 0) {
    centre = focus->centre;
    r = focus->radius;
  } else {
    centre = camera.eye + forward * 12.0f;
    r = 20;
  }
  std::array<glm::vec3, 7> samples{centre};
  for (int axis = 0; axis < 3; ++axis) {
    glm::vec3 step(0.0f);
    step[axis] = 0.4f * r;
    samples[1 + 2 * axis] = centre + step;
    samples[2 + 2 * axis] = centre - step;
  }

  struct Candidate {
    float score;
    uint32_t index;
  };
  std::vector<Candidate> candidates;
  for (uint32_t i = 0; i < gathered.size(); ++i) {
    const LightRecord& l = gathered[i];
    const glm::vec3& position = gathered_positions[i];
    const float d = glm::length(centre - position);
    if ((int(l.kind) & 31) == 2 && d < 1.3f * r) continue;  // the focus lies inside its light
    float strength = 0;
    for (const glm::vec3& p : samples) strength = std::max(strength, lamp_factor(l, p));
    // A narrow beam can pass between the samples, so a point on its axis, 0.5 to 40 out, is tried
    // too. It counts in full at the centre and by half near distance r.
    const glm::vec3 aim = position + lamp_way(l) * std::min(std::max(lamp_reach_of(l), 1.0f) * 0.5f, 40.0f);
    const float off = glm::length(centre - aim);
    if (off < r) strength = std::max(strength, lamp_factor(l, aim) * (1 - 0.5f * off / r));
    float score = luminance(glm::vec3(l.diffuse)) * strength;
    // Written this way round, the test also drops a NaN score, which would break the sort.
    if (!(score >= 0.01f)) continue;
    for (const glm::vec3& last : chosen_last)
      if (glm::length(position - last) <= 0.1f) {
        score *= 1.5f;  // the lamp holding a slot keeps it against a slightly stronger rival
        break;
      }
    candidates.push_back({score, i});
  }
  const uint32_t count =
      std::min<uint32_t>({uint32_t(candidates.size()), settings.lamp_shadows, effects_max_lamp_shadows});
  std::partial_sort(candidates.begin(), candidates.begin() + count, candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  // Cleared after the scoring loop, which still needed the earlier holders.
  chosen_last.clear();

  const float side = float(lamp_map_side(settings.shadow_quality));
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t index = candidates[j].index;
    const LightRecord& l = gathered[index];
    const glm::vec3& position = gathered_positions[index];
    const glm::vec3 dir = lamp_way(l);
    const float d = glm::length(centre - position);
    const float reach = lamp_reach_of(l);
    const int kind = int(l.kind) & 31;
    glm::mat4 matrix;
    float texel;
    if (kind == 3) {
      // A parallel beam gets an orthographic map with the eye pulled back level with the lamp.
      // With t 30 and r 5 the depth runs from 0 to 35, the sphere's far side.
      const float t = std::max(glm::dot(centre - position, dir), 0.0f);
      matrix = orthographic(r, 0, t + r) * glm::lookAtRH(centre - dir * t, centre, map_up(dir.y));
      texel = 2 * r / side;
    } else if (d <= 1.3f * r) {
      // From this close, a map aimed at the focus would need a very wide angle, so it follows the
      // lamp's own beam, with the half angle capped at 60 degrees.
      const float spread =
          kind == 1 ? std::abs(l.size[1]) : std::max(std::abs(l.size[1]), std::abs(l.size[0]));
      const float a = std::min(std::atan(spread), pi / 3);
      matrix = perspective(1 / std::tan(std::max(a, 5 * pi / 180)), 0.1f, std::max(reach, 1.0f)) *
               glm::lookAtRH(position, position + dir, map_up(dir.y));
      texel = 2 * std::tan(a) / side;
    } else {
      // From farther off the map needs to cover just the sphere: the half angle is that of a cone
      // touching it, with 5% to spare. r 5 and d 20 give asin(0.2625), about 15 degrees.
      const float a = std::asin(std::min(1.05f * r / d, 0.98f));
      matrix = perspective(1 / std::tan(a), std::clamp((d - r) / 2, 0.1f, 1.0f), d + 1.2f * r) *
               glm::lookAtRH(position, centre, map_up((centre - position).y / d));
      texel = 2 * std::tan(a) / side;
    }
    lamp_owners[j] = l.owner;
    lamp_matrices[j] = matrix;
    block.lamp_shadows[j] = matrix;
    // Index plus one, so that 0 means an empty slot.
    block.lamp_shadow_ids[j / 4][j % 4] = index + 1;
    block.lamp_shadow_keys[j] = {glm::vec3(l.translation[3]), 1.0f};
    block.lamp_shadow_texel[j / 4][j % 4] = texel;
    chosen_last.push_back(position);
  }
  lamp_shadows = count;
  lamp_candidates = uint32_t(candidates.size());
  lamp_focus_radius = r;
  block.lamp_shadow_params = {float(count), side, std::clamp(settings.shadow_softness, 0.5f, 4.0f) * 1.5f,
                              0.0f};
  if (in_flight && count > 0) block.lamp_focus = {centre, r};
}

// The focus map follows the cab, while in flight the view decides which lamps get shadows. It
// relies on the cascades being fitted already, and the upload comes last so that the block holds
// both results.
void SceneEffects::update_shadows(const std::optional<ShadowFocus>& cab,
                                  const std::optional<ShadowFocus>& view) {
  if (!impl_) return;
  const std::optional<ShadowFocus> usable_cab = cab && cab->radius > 0 ? cab : std::nullopt;
  const bool in_flight = view && view->radius > 0;
  impl_->fit_focus_map(usable_cab);
  impl_->choose_lamp_shadows(in_flight ? view : usable_cab, in_flight);
  impl_->upload_block();
}

}  // namespace tarvelo::renderer
