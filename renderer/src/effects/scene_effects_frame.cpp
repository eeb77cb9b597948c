// begin_frame: the Effects block refilled from the camera, the environment and the settings, and
// the lamps gathered near the camera.

#include "tarvelo/renderer/effects/scene_effects.h"

#include "device/small_pipelines.h"
#include "scene_effects_impl.h"

#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/sky/luminance.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// Turns one frame's camera, environment and settings into the block and lamp buffers that the
// shaders read. `begin_frame` first brings the targets and bind groups up to date, then resets the
// block and per-frame counters, fits the sun cascades, gathers lamps and uploads the block last,
// once each step has written its part. `gather_lamps` also leaves CPU copies of the chosen lamps
// in `Impl`, in the same order as the GPU records. Colours are raised to the power 2.2 with
// negatives cut to zero first, since a negative base would give NaN.
glm::vec3 linear(const glm::vec3& c) { return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f)); }

glm::vec4 linear_rgba(const glm::vec3& c) { return {linear(c), 1.0f}; }

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// How far a lamp's light reaches from its position, by its kind.
float lamp_reach(const LightRecord& l) {
  const float base = std::max((l.attenuation[1] + l.attenuation[2]) * l.size[2], 0.0f);
  // Only the low five bits choose the shape, so a kind of 33 is handled as 1.
  switch (int(l.kind) & 31) {
    case 1:
    case 4: {
      const float spread = std::max(std::abs(l.size[1]), std::abs(l.size[0]));
      // Length of the cone's slanted edge: a spread of 0.75 and a base of 8 give 1.25 × 8 = 10,
      // and `size[3]` is added on top.
      return std::sqrt(spread * spread + 1) * base + l.size[3];
    }
    case 2:
      return std::max({base, std::abs(l.size[0]), std::abs(l.size[1])});
    case 3:
      // Distance to the far corner of a box: extents 2, 6 and 3 give the square root of 49, which
      // is 7.
      return std::sqrt(l.size[0] * l.size[0] + base * base + l.size[1] * l.size[1]);
    default:
      return base;
  }
}

LampRecord lamp_record(const LightRecord& l) {
  LampRecord r;
  r.diffuse = l.diffuse;
  r.direction = {l.direction, 0.0f};
  r.size = l.size;
  r.translation = l.translation;
  // An array count below 2 is stored as 0, so a single lamp and no array look the same to the
  // shader.
  r.kind = {l.kind, l.array_count >= 2 ? float(l.array_count) : 0.0f, l.spot_exponent, 0.0f};
  r.attenuation = l.attenuation;
  r.array_step = l.array_step;
  return r;
}

}  // namespace

// Needs an invertible matrix; `gather_lamps` drops singular ones before calling.
glm::vec3 lamp_position(const LightRecord& light) { return glm::vec3(glm::inverse(light.translation)[3]); }

// Appends to `gathered` and `gathered_positions`, so the caller must clear them first. Candidates
// point into `lights`, which must stay unchanged until the function returns.
void SceneEffects::Impl::gather_lamps(const std::vector<LightRecord>& lights) {
  struct Candidate {
    float key;
    float reach;
    glm::vec3 position;
    const LightRecord* light;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(lights.size());
  for (const LightRecord& l : lights) {
    // A singular or non-finite entry would give a NaN key, which breaks the sort's ordering.
    if (!finite(l.translation) || std::abs(glm::determinant(l.translation)) < 1e-12f) continue;
    const glm::vec3 position = lamp_position(l);
    const float reach = lamp_reach(l);
    // Writing the test as not greater than zero rejects NaN too, and summing the coordinates
    // catches a non-finite one in a single check.
    if (!std::isfinite(reach) || !(reach > 0) || !std::isfinite(position.x + position.y + position.z))
      continue;
    // Distance from the eye to the edge of the lamp's reach, negative when the eye is inside it. A
    // lamp 30 away reaching 25 scores 5 and beats one 10 away reaching 2, which scores 8.
    const float key = glm::length(position - camera.eye) - reach;
    if (!std::isfinite(key)) continue;
    candidates.push_back({key, reach, position, &l});
  }
  const size_t kept = std::min<size_t>(candidates.size(), effects_max_lamps);
  // Only the nearest `kept` entries need ordering; the rest are cut off next.
  std::partial_sort(candidates.begin(), candidates.begin() + kept, candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  candidates.resize(kept);

  std::vector<LampRecord> records;
  std::vector<glm::vec4> spheres;
  records.reserve(kept);
  spheres.reserve(kept);
  for (const Candidate& c : candidates) {
    records.push_back(lamp_record(*c.light));
    // The position moves to view space while the reach stays as it is, so the view matrix must not
    // scale.
    spheres.push_back({glm::vec3(camera.view * glm::vec4(c.position, 1.0f)), c.reach});
    gathered.push_back(*c.light);
    gathered_positions.push_back(c.position);
  }
  // With clusters off, the lamps stay in `gathered` for lamp shadows, but none are uploaded or
  // counted.
  lamp_count = settings.effect_clusters ? uint32_t(kept) : 0;
  if (lamp_count) {
    write_buffer(device, lamp_buffer, 0, records.data(), lamp_count * sizeof(LampRecord));
    write_buffer(device, sphere_buffer, 0, spheres.data(), lamp_count * sizeof(glm::vec4));
  }
}

// Must run after `set_settings` for new settings to count in this frame.
void SceneEffects::begin_frame(const EffectsCamera& camera, const viewer::SceneEnvironment& env,
                               bool effects_run, const CloudShadow& clouds) {
  if (!impl_) return;
  Impl& s = *impl_;
  const EffectSettings& set = s.settings;
  if (clouds.view != s.cloud_view) {
    s.cloud_view = clouds.view;
    s.dirty = true;
  }
  s.camera = camera;
  s.effects_run = effects_run;
  s.block = EffectsBlock{};
  EffectsBlock& b = s.block;

  const glm::vec3 sun_colour(env.sun_colour);
  const float sun_length = glm::length(env.light_direction);
  // `light_direction` points away from the sun, hence the minus; a zero vector falls back to
  // straight up instead of dividing by zero.
  const glm::vec3 towards = sun_length > 0 ? -env.light_direction / sun_length : glm::vec3(0, 1, 0);
  const float raw_luminance = luminance(sun_colour);
  // Fades the sun in as it rises: a height of 0.02 gives 0, 0.08 gives 0.5, and 0.14 or more gives
  // 1.
  const float elevation = std::clamp((towards.y - 0.02f) / 0.12f, 0.0f, 1.0f);
  const float strength = std::clamp(raw_luminance * 1.6f, 0.0f, 1.0f) * elevation;
  const bool shadowed = effects_run && set.effect_shadows && strength > 0.01f;

  // Depends on the setting and not on `shadowed`, so the map isn't thrown away and remade whenever
  // the sun gets too weak.
  s.ensure_sun_shadow_map(effects_run && set.effect_shadows);
  s.ensure_lamp_shadow_map(effects_run && set.lamp_shadows != 0);
  s.ensure_ao_targets(effects_run && set.effect_ao, std::max(camera.width, 1u), std::max(camera.height, 1u),
                      set.ao_low != 0);
  // Comes after the three ensure calls, so several replaced targets cost one rebuild and no group
  // keeps a released view.
  if (s.dirty) s.make_groups();

  const glm::mat4 inverse_view = glm::inverse(camera.view);
  s.forward = glm::normalize(-glm::vec3(inverse_view[2]));
  const float width = float(camera.width), height = float(camera.height);
  b.eye = {camera.eye, camera.near};
  b.forward = {s.forward, camera.far};
  b.screen = {width, height, 1.0f / std::max(width, 1.0f), 1.0f / std::max(height, 1.0f)};
  b.sun = {towards, 0.0f};
  b.sun_colour = linear_rgba(sun_colour);
  b.view = camera.view;
  b.inv_projection = glm::inverse(camera.projection);
  b.ao = {1.2f, 1.6f, std::tan(camera.fov / 2), camera.aspect};
  s.cascades = 0;
  s.focus_on = false;
  s.drawn = {};
  b.focus_params.w = 0.004f;

  // `layer(0)` is null for the one-texel map and after a failed creation, so neither is drawn
  // into.
  if (shadowed && s.sun_map.layer(0)) {
    s.fit_cascades(towards, inverse_view);
    b.shadow = {float(s.cascades), strength, std::clamp(set.shadow_softness, 0.5f, 4.0f),
                float(shadow_map_side(set.shadow_quality))};
  }

  // Depth slices are logarithmic from 0.1 to the far plane: log(depth) × `z_scale` plus the last
  // cluster parameter gives 0 at 0.1 and 24 at far. With far at 1000, a depth of 10 falls on slice
  // 12. Raising far to at least 1 keeps the divisor positive.
  const float z_scale = 24.0f / std::log(std::max(camera.far, 1.0f) / 0.1f);
  b.clusters = {16, 9, 24, lamps_per_cluster};
  // Tiles round up so that 16 by 9 of them cover the screen: a width of 1366 gives 86 pixels, not
  // 85.
  b.cluster_params = {std::ceil(width / 16), std::ceil(height / 9), z_scale, -std::log(0.1f) * z_scale};
  s.lamp_count = 0;
  s.lamp_shadows = 0;
  s.gathered.clear();
  s.gathered_positions.clear();
  if (effects_run && (set.effect_clusters || set.lamp_shadows != 0)) s.gather_lamps(env.lamps);

  if (effects_run) {
    const uint32_t occlusion = set.effect_ao && s.ao_targets ? (set.show_ao ? 2u : 1u) : 0u;
    b.flags = {set.effect_clusters ? 1u : 0u, occlusion, set.effect_aerial ? 1u : 0u, s.lamp_count};
  }
  s.lamp_shadows_run = effects_run && set.lamp_shadows != 0 && !s.gathered.empty() && s.lamp_map.layer(0);

  const float fog_distance = env.fog_end > 0 ? env.fog_end : 3000.0f;
  b.aerial = {(env.fog_ring_on ? 0.6f : 1.0f) / fog_distance, 1.0f / 1500.0f, 0.76f,
              std::clamp(raw_luminance, 0.0f, 1.0f) * 0.25f * elevation};
  if (env.fog_ring_on) b.fog_sun = {env.sun_way.x, env.sun_way.y, 0.0f, 0.0f};
  for (size_t i = 0; i < b.fog_ring.size(); ++i) b.fog_ring[i] = linear_rgba(env.fog_ring[i]);
  if (effects_run && clouds.view) {
    b.cloud_area = {clouds.offset_x, clouds.offset_z, clouds.half_width, clouds.middle_above_eye};
    b.cloud_sun = {clouds.sun_x, clouds.sun_y, clouds.sun_z, clouds.strength};
    b.cloud_edge = {clouds.edge_low, clouds.edge_high, 0.0f, 0.0f};
  }
  const glm::vec3 haze = linear(env.haze_colour);
  b.haze = {haze, std::clamp(env.fog_colour.a, 0.0f, 1.0f)};
  b.horizon = {linear(glm::vec3(env.fog_colour)), env.fog_end};

  s.daylight = 0;
  if (effects_run) {
    // A smooth step over luminance 0.1 to 0.6, taken from the brighter of haze and sun: 0.35 gives
    // x = 0.5 and a daylight of 0.5.
    const float x =
        std::clamp(2 * (std::max(luminance(haze), luminance(glm::vec3(b.sun_colour))) - 0.1f), 0.0f, 1.0f);
    s.daylight = (3 - 2 * x) * x * x;
  }
  b.lamps = {(1 - std::clamp(set.lamps_daylight, 0.0f, 1.0f)) * s.daylight,
             effects_run ? std::clamp(set.ground_bounce, 0.0f, 0.5f) : 0.0f, 0.0f, 0.0f};
  s.upload_block();
}

}  // namespace tarvelo::renderer
