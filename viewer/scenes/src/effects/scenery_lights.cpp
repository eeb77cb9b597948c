/*
 * Turns the lamps of scenery models, the train lights and the flashlight into light records for
 * the renderer's rings. For a frame, update resets the rings, adds the flashlight and train
 * lights, then takes the scenery lamps through distance, switching, fading and frustum tests
 * before make_scenery_light shapes those that remain. Fade states stay in fades_ between frames,
 * under the object's key.
 */
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace tarvelo::viewer {
namespace {

glm::vec3 v3(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
// Finds the word anywhere in the flags, so it also matches inside a longer word.
bool named(const ShapeLight& light, const char* word) { return light.flags.find(word) != std::string::npos; }

LightParams flashlight(const glm::vec3& eye, glm::vec3 forward) {
  LightParams light;
  light.colour = {0.643f, 0.4745f, 0.1725f, 1.0f};
  // A forward vector too short to normalize becomes -Z; a view straight up or down, where the
  // cross product vanishes, takes X as its side axis.
  forward = glm::length(forward) > 0.0001f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, -1.0f);
  glm::vec3 x = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward);
  x = glm::length(x) > 0.0001f ? glm::normalize(x) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 y = glm::cross(forward, x);
  const glm::mat4 frame(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(forward, 0.0f),
                        glm::vec4(eye, 1.0f));
  // The inverse takes world positions into the light's own space, with the eye at the origin and
  // the beam along +Z.
  light.translation = glm::inverse(frame);
  light.direction = forward;
  light.size = {0.436f, 0.233f, 50.0f, 0.0f};
  light.kind = 1.0f;
  light.spot_exponent = 90.0f;
  light.attenuation = {2.0f, 0.2f, 0.8f};
  return light;
}

}  // namespace

renderer::LightRecord LightParams::record() const {
  renderer::LightRecord out;
  out.diffuse = colour;
  out.translation = translation;
  out.direction = direction;
  out.size = size;
  out.kind = kind;
  out.spot_exponent = spot_exponent;
  out.attenuation = glm::vec4(attenuation, 0.0f);
  out.array_count = array_count;
  out.array_step = glm::vec4(array_step, step_length_squared);
  return out;
}

// Builds the light's frame in model space, with Z along the beam, and carries it into the world
// with the object's placement. The record needs the way back, from world to light, hence the
// inverse.
LightParams make_scenery_light(const ShapeLight& light, const glm::mat4& placement) {
  const glm::vec3 position = v3(light.position);
  const glm::vec3 aim = v3(light.points_to);
  glm::vec3 z = aim - position;
  // A lamp aimed at its own position shines straight down.
  z = glm::length(z) < 0.001f ? glm::vec3(0.0f, -1.0f, 0.0f) : glm::normalize(z);
  // X loses its part along the beam, which leaves it perpendicular. For a beam along X nothing is
  // left, so the Z axis is used the same way.
  glm::vec3 x = glm::vec3(1.0f, 0.0f, 0.0f) - z * z.x;
  if (glm::length(x) < 0.001f) x = glm::vec3(0.0f, 0.0f, 1.0f) - z * z.z;
  x = glm::normalize(x);
  const glm::vec3 y = glm::cross(z, x);
  const glm::mat4 model_frame(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f),
                              glm::vec4(position, 1.0f));
  const glm::mat4 world = placement * model_frame;

  LightParams out;
  out.translation = glm::inverse(world);
  out.direction = glm::normalize(glm::vec3(world[2]));
  // A cone wins when both words are present; a lamp with neither gets kind 3.
  out.kind = named(light, "light_cone") ? 4.0f : named(light, "light_sphere") ? 2.0f : 3.0f;
  const float reach = glm::length(aim - position);
  // A missing second radius copies the first, so (2, 0) becomes (2, 2), and neither width goes
  // below 0.01.
  glm::vec2 widths(std::max(0.01f, light.radius[0]),
                   std::max(0.01f, light.radius[1] > 0.0f ? light.radius[1] : light.radius[0]));
  // A cone stores width per unit of reach: radius 2 at reach 10 becomes 0.2.
  if (out.kind == 4.0f) widths /= reach;
  out.size = {widths.x, widths.y, reach, light.source_radius};
  out.spot_exponent = std::clamp(light.spot_exponent, 0.0f, 1.0f) * 128.0f;
  out.attenuation = {light.attenuation_c, light.attenuation_a, light.attenuation_b};
  // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest byte; the top byte is ignored
  // and alpha is 1.
  out.colour = {float((light.colour >> 16) & 0xFF) / 255.0f, float((light.colour >> 8) & 0xFF) / 255.0f,
                float(light.colour & 0xFF) / 255.0f, 1.0f};
  return out;
}

// The radius used for frustum tests and for the rings. A zero first radius counts as 1 and a zero
// second one copies the first. Radii 2 and 3 with attenuation a = 1 and b = 0.5 give 3 * 1.6 =
// 4.8.
float lamp_radius(const ShapeLight& light) {
  const float a = light.radius[0] == 0.0f ? 1.0f : light.radius[0];
  const float b = light.radius[1] == 0.0f ? a : light.radius[1];
  return std::max(std::abs(a), std::abs(b)) *
         std::max(light.attenuation_a + light.attenuation_b + 0.1f, 1.1f);
}

// Moves one lamp's level towards on or off by frame_ms / fade_ms, so 16 ms of a 400 ms fade adds
// 0.04. The bits hold the phase: fading_in ends in fully_on, and fading_out starts only from
// fully_on and ends with no bits set. A fade time of 0 switches at once.
void step_light_fade(LightFade& fade, bool on, float fade_ms, float frame_ms) {
  if (fade_ms == 0.0f) {
    fade.level = on ? 1.0f : 0.0f;
    return;
  }
  const float step = frame_ms / fade_ms;
  if (on) {
    // A lamp switched on again while fading out climbs from the level it had reached.
    if (!(fade.bits & LightFade::fully_on)) fade.bits |= LightFade::fading_in;
    fade.bits &= std::uint8_t(~LightFade::fading_out);
    if (fade.bits & LightFade::fading_in) {
      fade.level += step;
      if (fade.level >= 1.0f) {
        fade.level = 1.0f;
        fade.bits = LightFade::fully_on;
      }
    }
  } else {
    if (fade.bits & LightFade::fully_on) {
      fade.bits |= LightFade::fading_out;
      fade.bits &= std::uint8_t(~LightFade::fully_on);
    }
    fade.bits &= std::uint8_t(~LightFade::fading_in);
    if (fade.bits & LightFade::fading_out) {
      fade.level -= step;
      if (fade.level <= 0.0f) {
        fade.level = 0.0f;
        fade.bits = 0;
      }
    }
  }
}

bool light_fade_active(const LightFade& fade) {
  return (fade.bits & (LightFade::fading_in | LightFade::fading_out)) != 0;
}

// night_auto replaces the result of running, using the lamp's own daylight threshold if it has one
// and night otherwise. night_only then narrows whatever came before, so a lamp with running and
// night_only is off by day.
bool scenery_light_on(const ShapeLight& light, float daylight, bool night) {
  bool on = named(light, "running");
  if (named(light, "night_auto"))
    on = light.auto_when_world_lit > 0.0f ? daylight <= light.auto_when_world_lit : night;
  if (named(light, "night_only")) on = on && night;
  return on;
}

const std::vector<LightFade>* SceneryLights::fades(const SceneryObject::Key& key) const {
  const auto it = fades_.find(key);
  return it == fades_.end() ? nullptr : &it->second;
}

std::uint64_t SceneryLights::update(const SceneryLightFrame& frame, const std::vector<SceneryObject>& objects,
                                    renderer::LightRings& rings) {
  const float reach = frame.max_light_distance > 0.0f ? frame.max_light_distance : frame.view_distance;
  float cut_off = reach, scale = 1.0f;
  // The wider or narrower range also scales each lamp's own distance: range 3000 over reach 2000
  // gives 1.5, so a lamp limited to 400 shows up to 600.
  if (frame.experimental && frame.light_range > 0.0f && reach > 0.0f) {
    cut_off = frame.light_range;
    scale = frame.light_range / reach;
  }
  rings.reset(frame.eye, frame.max_light_distance, frame.view_distance);

  if (frame.flashlight) rings.add(flashlight(frame.eye, frame.camera_forward).record(), frame.eye, 50.0f);

  if (frame.train_lights) {
    // Copied by value, so that stretching the reach leaves the caller's list as it was.
    for (LightParams light : *frame.train_lights) {
      if (frame.experimental) light.size.z *= std::max(0.1f, frame.headlight_reach);
      // Inverting the world-to-light matrix gives the light's place in the world back, in the last
      // column.
      const glm::vec3 at(glm::inverse(light.translation)[3]);
      rings.add(light.record(), at, std::max(1.0f, light.size.z));
    }
  }

  // Without a valid sky it counts as full day, which keeps the night lamps off.
  const float daylight = frame.sky_valid ? frame.daylight : 1.0f;
  const bool night = frame.sky_valid && frame.night;
  // The lower bound keeps fades moving even when the frame time is 0; the upper one limits a long
  // stall to one second.
  const float frame_ms = std::clamp(frame.frame_time * 1000.0f, 8.0f, 1000.0f);

  std::uint64_t count = 0;
  for (const SceneryObject& object : objects) {
    if (!object.lights || object.lights->empty()) continue;
    const glm::vec3 centre(object.placement *
                           glm::vec4(object.bounds[0], object.bounds[1], object.bounds[2], 1.0f));
    float d = glm::distance(frame.eye, centre);
    // Measures to the surface of the bounding sphere instead of its centre, 0 when the eye is
    // inside. The length of the placement's X axis stands for the scale.
    if (frame.experimental)
      d = std::max(0.0f, d - glm::length(glm::vec3(object.placement[0])) * object.bounds[3]);
    if (d > cut_off) continue;

    // Found by key, not by list position, so fades survive a rebuilt or reordered object list.
    std::vector<LightFade>& fades = fades_[object.key];
    fades.resize(object.lights->size());
    const glm::mat3 rotation(object.placement);
    for (size_t i = 0; i < object.lights->size(); ++i) {
      const ShapeLight& light = (*object.lights)[i];
      LightFade& fade = fades[i];
      // This comes before the fade step, so a lamp out of range keeps its fade state unchanged.
      if (light.distance > 0.0f && d > light.distance * scale) continue;
      const bool on = scenery_light_on(light, daylight, night);
      step_light_fade(fade, on, light.light_fade, frame_ms);
      // A lamp already switched off is still drawn until its fade-out ends.
      if (!on && !light_fade_active(fade)) continue;

      const glm::vec3 p(object.placement * glm::vec4(v3(light.position), 1.0f));
      const float radius = lamp_radius(light);
      const std::uint32_t n = std::uint32_t(std::max<std::int32_t>(1, light.light_array_count));
      const glm::vec3 w = rotation * v3(light.light_array);
      // One sphere around the middle of the array covers all its lamps: with n = 4 the centre lies
      // 1.5 steps from the first lamp and the radius grows by 1.5 step lengths.
      const float half = float(n - 1) / 2.0f;
      if (!renderer::sphere_in_frustum(frame.frustum, p + w * half, glm::length(w) * half + radius)) continue;

      LightParams params = make_scenery_light(light, object.placement);
      params.owner = object.index + 1;
      if (fade.level < 1.0f) {
        if (frame.experimental) {
          params.colour *= fade.level;
        } else {
          // The classic fade warms the lamp up: red leads, green follows, blue stays.
          params.colour.r *= fade.level;
          // At level 0.5 red and alpha are halved, green drops to a quarter and blue stays whole.
          params.colour.g *= fade.level * fade.level;
          params.colour.a *= fade.level;
        }
      }
      if (n == 1) {
        rings.add(params.record(), p, radius);
      } else if (frame.experimental) {
        // Here the array becomes separate lights, each with its own distance and frustum test.
        for (std::uint32_t j = 0; j < n; ++j) {
          const glm::vec3 q = p + w * float(j);
          if (light.distance > 0.0f && glm::distance(q, frame.eye) > light.distance * scale) continue;
          if (!renderer::sphere_in_frustum(frame.frustum, q, radius)) continue;
          LightParams element = params;
          // Maps x to translation(x - w j).
          element.translation =
              params.translation * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                             glm::vec4(0, 0, 1, 0), glm::vec4(-w * float(j), 1.0f));
          rings.add(element.record(), q, radius);
        }
      } else {
        params.array_count = n;
        // The step is turned into light space to match the translation; w = 0 leaves the light's
        // position out of it.
        params.array_step = glm::vec3(params.translation * glm::vec4(w, 0.0f));
        params.step_length_squared = glm::dot(params.array_step, params.array_step);
        rings.add(params.record(), p + w * half, glm::length(w) * half + radius);
      }
      // Counts lamps, not array elements or ring entries; the flashlight and train lights are not
      // included.
      ++count;
    }
  }
  lit_ = count;
  return count;
}

}  // namespace tarvelo::viewer
