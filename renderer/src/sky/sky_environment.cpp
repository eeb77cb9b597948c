// The sky of a frame: every satellite, the first one's light, and the fading and scrolling layers.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

constexpr int32_t day_seconds = 86400;
constexpr uint32_t default_ambient = 0x151515;

// The time of day, moved into the previous day when the window starts before midnight.
double window_time(double t, int32_t start) {
  // With a start of -3600, 84600 (23:30) becomes -1800 and falls inside the window, while 3600
  // stays as it is.
  return start < 0 && t - day_seconds > double(start) ? t - day_seconds : t;
}

// Falls from 1 at from to 0 at to and stays there. A time before from would give more than 1, so
// the caller checks that first. A ramp of no length gives 1 instead of dividing by zero.
float ramp_down(double from, double to, double t) {
  if (to == from) return 1.0f;
  return float(std::max(0.0, 1.0 - (t - from) / (to - from)));
}

float layer_strength(const formats::SkyLayer& layer, double t) {
  float strength = 1.0f;
  // A start of 0 means the layer has no such fade. A fade from 18000 to 21600 gives 0.5 at 19800,
  // and 0 before it starts.
  if (layer.fade_in_start != 0 && t < double(layer.fade_in_end)) {
    strength = layer.fade_in_end == layer.fade_in_start
                   ? 1.0f
                   : float(std::max(0.0, 1.0 - (double(layer.fade_in_end) - t) /
                                                   (double(layer.fade_in_end) - layer.fade_in_start)));
  }
  // Replaces the fade-in's strength rather than multiplying it, so where the two overlap the
  // fade-out decides.
  if (layer.fade_out_start != 0 && t > double(layer.fade_out_start))
    strength = ramp_down(layer.fade_out_start, layer.fade_out_end, t);
  return strength;
}

void scroll(float& offset, float step) {
  offset += step;
  // Wrapping by two whole tiles leaves a repeating texture looking the same and keeps the offset
  // small enough for fine float steps. fmod keeps the sign: -2.25 becomes -0.25.
  if (std::fabs(offset) > 2.0f) offset = std::fmod(offset, 2.0f);
}

}  // namespace

FrameLighting SkyEnvironment::default_lighting() {
  FrameLighting lighting;
  lighting.sun_diffuse = {1, 1, 1, 1};
  lighting.sun_ambient = {0.5f, 0.5f, 0.5f, 1};
  lighting.sun_direction = {0, -1, 0};
  lighting.sun_way = {0, 1};
  lighting.rings.add_width = 100.0f;
  lighting.rings.lookup_width = 100.0f;
  return lighting;
}

SkyEvaluator::SkyEvaluator(const formats::EnvironmentFile& environment_file)
    : environment(environment_file), scroll_offsets(environment_file.sky_layers.size(), glm::vec2(0.0f)) {}

// Advances the evaluator's scroll offsets by frame_time, so a second call in the same frame would
// scroll the layers twice.
SkyEnvironment evaluate_sky_environment(SkyEvaluator& evaluator, double time_of_day, float frame_time,
                                        int32_t tile_z, int32_t season) {
  const formats::EnvironmentFile& env = evaluator.environment;
  SkyEnvironment sky;
  for (const formats::SkySatellite& satellite : env.satellites)
    sky.satellites.push_back(evaluate_satellite(satellite, time_of_day, tile_z, season));

  if (!env.satellites.empty()) {
    const formats::SkySatellite& first = env.satellites.front();
    const double t = window_time(time_of_day, first.rise_time);
    sky.outside_first_window = double(first.rise_time) > t || t > double(first.set_time);
  }

  // The first satellite alone lights the scene; without satellites a default state stands in.
  const SatelliteState sun = sky.satellites.empty() ? SatelliteState{} : sky.satellites.front();
  const glm::vec4 direct = color_from_argb(sun.direct_colour);
  const glm::vec4 ambient = color_from_argb(sun.ambient_colour);
  // The mean of six channels, taken from the satellite's own ambient before the floor below raises
  // it.
  sky.brightness = (direct.r + direct.g + direct.b + ambient.r + ambient.g + ambient.b) / 6.0f;
  sky.sun_colour = direct;
  sky.lighting.sun_diffuse = direct;
  // The environment's ambient light is a minimum for each channel; alpha still comes from the
  // satellite.
  const glm::vec4 floor = color_from_argb(env.ambient_light.value_or(default_ambient));
  sky.lighting.sun_ambient = {std::max(floor.r, ambient.r), std::max(floor.g, ambient.g),
                              std::max(floor.b, ambient.b), ambient.a};
  sky.lighting.sun_direction = light_direction(sun.azimuth, sun.elevation);
  // Full down to -0.04, then a linear fade that gives 0.5 at -1 and reaches zero at -2.
  const float horizon = sun.elevation >= -0.04f ? 1.0f : std::max(0.0f, sun.elevation * 0.5f + 1.0f);
  sky.dimmed_sun_colour = sky.sun_colour * horizon;

  // Keeps existing offsets and makes the index below valid if the number of layers has changed.
  evaluator.scroll_offsets.resize(env.sky_layers.size(), glm::vec2(0.0f));
  for (size_t i = 0; i < env.sky_layers.size(); ++i) {
    const formats::SkyLayer& layer = env.sky_layers[i];
    const double t = window_time(time_of_day, layer.fade_in_start);
    LayerState state;
    state.strength = layer_strength(layer, t);
    state.visible = state.strength > 0.0f;
    glm::vec2& offset = evaluator.scroll_offsets[i];
    // Hidden layers scroll too, so a layer fading in appears where it would have been had it
    // stayed visible.
    if (!layer.shader.frames.empty() && layer.shader.frames.front().has_uv_scroll) {
      const std::array<float, 2>& speed = layer.shader.frames.front().uv_scroll;
      scroll(offset.x, frame_time * speed[0]);
      scroll(offset.y, frame_time * speed[1]);
    }
    // The widest bottom ring among visible layers sets the radius, less a margin of 100: a ring of
    // 5000 gives 4900.
    if (state.visible && !layer.edge_steps.empty())
      sky.sky_radius = std::max(sky.sky_radius, float(layer.edge_steps.back().radius) - 100.0f);
    state.scroll_x = offset.x;
    state.scroll_y = offset.y;
    sky.layers.push_back(state);
  }
  return sky;
}

}  // namespace tarvelo::renderer
