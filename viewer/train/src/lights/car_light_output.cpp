/*
 * Works out which lights of a car are lit and turns lit ones into glow sprites and light cones in
 * the world. Nothing is kept between calls: the caller passes in the switches, the poses and the
 * output lists. A glow goes straight into the sprite list, while a cone is first noted as a cheap
 * candidate with its squared distance from the viewpoint. Once the candidates of a frame are
 * gathered, the nearest are picked and only those get full light parameters. Candidates hold
 * addresses, so the poses and light definitions behind them must stay in place until that pick.
 */
#include "tarvelo/viewer/train/lights/car_light_output.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "tarvelo/viewer/scenes/interfaces/train_role.h"

namespace tarvelo::viewer {
namespace {

bool finite(float v) { return std::isfinite(v); }
bool finite(const std::array<float, 3>& v) { return finite(v[0]) && finite(v[1]) && finite(v[2]); }

// A point of the car's frame in the world, written out: the pass places thousands a frame.
[[gnu::always_inline]] inline glm::vec4 place(const glm::mat4& car, const std::array<float, 3>& p) {
  return car[0] * p[0] + car[1] * p[1] + car[2] * p[2] + car[3];
}

}  // namespace

// A driven or AI train keeps its kind even when asleep; sleep only tells 0 from 3 for the
// remaining roles.
std::uint8_t light_kind(std::uint8_t role, bool asleep) {
  if (role == kRoleDriven) return 1;
  if (role == kRoleAi) return 2;
  return asleep ? 0 : 3;
}

// Remote values win over the DLL's, and the DLL's over the train's own switching. The result has
// exactly one entry per light whatever the length of the source list, so callers may index it by
// light.
std::vector<bool> car_lights_on(const std::vector<formats::WagonLights>& lights, const CarLightSwitches& by,
                                std::size_t car, std::size_t cars, std::uint8_t kind, bool reversed,
                                bool engine_stopped, const simulation::LightEnvironment& environment) {
  std::vector<bool> on;
  if (by.remote) {
    on.assign(lights.size(), false);
    for (std::size_t i = 0; i < lights.size() && i < by.remote->size(); ++i) on[i] = (*by.remote)[i] != 0;
  } else if (by.dll_driven) {
    on.assign(lights.size(), false);
    // A car marked as DLL driven but without output stays dark. Bit 0 or bit 3 lights a lamp: 0x8
    // & 0x9 is 8, so on, while 0x10 alone gives 0, so off.
    for (std::size_t i = 0; by.dll && i < lights.size() && i < by.dll->size(); ++i)
      on[i] = ((*by.dll)[i] & 0x9u) != 0;
  } else {
    on = simulation::consist_car_values(lights, car, cars, kind, reversed, engine_stopped, environment);
    on.resize(lights.size(), false);
  }
  // Without a state there is no position or colour to draw, so such a light is off even if its
  // switch says on.
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (lights[i].states.empty()) on[i] = false;
  return on;
}

std::optional<glm::mat4> light_state_frame(const glm::mat4& car, const formats::WagonLights::State& state,
                                           bool turned) {
  const float azimuth = state.azimuth[0] + (turned ? 180.0f : 0.0f);
  const float elevation = state.elevation[0];
  if (!finite(state.position) || !finite(azimuth) || !finite(elevation)) return std::nullopt;
  glm::mat4 frame = car;
  frame[3] = place(car, state.position);
  // Most states face straight ahead: no rotation to make.
  if (azimuth != 0.0f) {
    // At 90 degrees c is 0 and s is 1: the new X axis is the old -Z and the new Z axis the old X.
    // The old axes are copied first because each new one needs both.
    const float c = std::cos(glm::radians(azimuth)), s = std::sin(glm::radians(azimuth));
    const glm::vec4 x = frame[0], z = frame[2];
    frame[0] = x * c - z * s;
    frame[2] = x * s + z * c;
  }
  if (elevation != 0.0f) {
    // Works on the axes the azimuth has already turned, so the two steps cannot be swapped. At 90
    // degrees Z becomes the old -Y.
    const float c = std::cos(glm::radians(elevation)), s = std::sin(glm::radians(elevation));
    const glm::vec4 y = frame[1], z = frame[2];
    frame[1] = y * c + z * s;
    frame[2] = z * c - y * s;
  }
  return frame;
}

bool add_glow_sprite(const glm::mat4& car, const formats::WagonLights::State& state, bool turned,
                     float intensity, std::string_view texture, const glm::vec3& viewpoint,
                     std::vector<TrainLightSprite>& sprites) {
  if (!finite(state.radius) || !(state.radius > 0.0f)) return false;
  // Most glows face straight ahead: their axes are the car's own.
  glm::mat4 frame;
  if (!turned && state.azimuth[0] == 0.0f && state.elevation[0] == 0.0f) {
    if (!finite(state.position)) return false;
    frame = car;
    frame[3] = place(car, state.position);
  } else if (const std::optional<glm::mat4> placed = light_state_frame(car, state, turned)) {
    frame = *placed;
  } else {
    return false;
  }
  const glm::vec3 at(frame[3]);
  const glm::vec3 facing(frame[2]);
  // A glow shows only from the side its Z axis points to. The negated test also refuses a NaN.
  if (!(glm::dot(facing, viewpoint - at) > 0.0f)) return false;
  // Made in place: thousands a frame.
  TrainLightSprite& out = sprites.emplace_back();
  renderer::LightSprite& s = out.sprite;
  s.centre = at;
  s.radius = state.radius;
  // Intensity dims the alpha alone, not the colour. Alpha 0x80 at intensity 0.5 gives 128 / 255 *
  // 0.5 = 0.251, stored as 64.
  const float alpha = std::clamp(float((state.colour >> 24) & 0xFF) / 255.0f * intensity, 0.0f, 1.0f);
  s.colour = {std::uint8_t((state.colour >> 16) & 0xFF), std::uint8_t((state.colour >> 8) & 0xFF),
              std::uint8_t(state.colour & 0xFF), std::uint8_t(alpha * 255.0f + 0.5f)};
  s.axis_x = glm::normalize(glm::vec3(frame[0]));
  s.axis_y = glm::normalize(glm::vec3(frame[1]));
  out.texture = texture;
  return true;
}

bool add_cone_candidate(const glm::mat4& car, const formats::WagonLights& light,
                        const formats::WagonLights::State& state, bool turned, float intensity,
                        const glm::vec3& viewpoint, std::vector<ConeCandidate>& candidates) {
  if (!finite(state.radius) || !finite(state.angle) || !finite(state.source_radius) || !(state.radius > 0.0f))
    return false;
  // These are the fields light_state_frame checks, so the frame of an accepted candidate can be
  // built later without falling back to the car's own.
  if (!finite(state.position) || !finite(state.azimuth[0]) || !finite(state.elevation[0])) return false;
  const glm::vec3 to = glm::vec3(place(car, state.position)) - viewpoint;
  candidates.push_back({glm::dot(to, to), intensity, &car, &light, &state, turned});
  return true;
}

LightParams cone_light(const ConeCandidate& c) {
  const formats::WagonLights::State& state = *c.state;
  const formats::WagonLights& light = *c.light;
  // The clamp keeps the tangent positive and bounded: 45 degrees gives 1 and 89 about 57, while
  // values near 90 would run off towards infinity.
  const float spread = std::tan(glm::radians(std::clamp(state.angle, 0.5f, 89.0f)));
  const glm::mat4 frame = light_state_frame(*c.car, state, c.turned).value_or(*c.car);
  LightParams cone;
  cone.colour = {float((state.colour >> 16) & 0xFF) / 255.0f * c.intensity,
                 float((state.colour >> 8) & 0xFF) / 255.0f * c.intensity,
                 float(state.colour & 0xFF) / 255.0f * c.intensity, 1.0f};
  cone.translation = glm::inverse(frame);
  cone.direction = glm::normalize(glm::vec3(frame[2]));
  cone.size = {spread, spread, state.radius, state.source_radius};
  cone.kind = float(light.type);
  cone.spot_exponent = light.spot_exponent;
  cone.attenuation = {light.attenuation_mode, light.attenuation_start, light.attenuation_length};
  return cone;
}

void keep_nearest_cones(std::vector<ConeCandidate>& candidates, std::size_t count,
                        std::vector<LightParams>& out) {
  out.clear();
  // Fewer candidates than the limit are all kept. Only this many are put in order; the rest of the
  // list is left in no particular order.
  const std::size_t kept = std::min(count, candidates.size());
  std::partial_sort(
      candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
      [](const ConeCandidate& a, const ConeCandidate& b) { return a.distance_squared < b.distance_squared; });
  for (std::size_t i = 0; i < kept; ++i) out.push_back(cone_light(candidates[i]));
}

}  // namespace tarvelo::viewer
