#pragma once
// The sky of a route's environment at a time of day: where the sun and moon stand, how far each
// sky layer has faded in and scrolled, and the sun's light for the frame.

#include "tarvelo/renderer/effects/frame_lighting.h"

#include <tarvelo/formats/world/environment_file.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {

struct SatelliteState {
  bool visible = false;
  float azimuth = 0.0f;    // degrees
  float elevation = 0.0f;  // degrees
  float scale = 0.0f;
  uint32_t direct_colour = 0;  // 0xAARRGGBB
  uint32_t ambient_colour = 0;
};

struct LayerState {
  bool visible = false;
  float strength = 0.0f;  // 0 to 1
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
};

struct SkyEnvironment {
  std::vector<SatelliteState> satellites;
  std::vector<LayerState> layers;
  bool outside_first_window = false;  // night, for the sun
  float brightness = 0.0f;
  glm::vec4 sun_colour{0.0f};
  glm::vec4 dimmed_sun_colour{0.0f};
  float inner_sky_distance = 300.0f;
  float sky_radius = 500.0f;
  FrameLighting lighting = default_lighting();

  static FrameLighting default_lighting();
};

// Keeps the layers' scroll offsets between frames; the environment must outlive it.
class SkyEvaluator {
 public:
  explicit SkyEvaluator(const formats::EnvironmentFile& environment);

  const formats::EnvironmentFile& environment;
  std::vector<glm::vec2> scroll_offsets;  // one per sky layer
};

// Season: 0 spring, 1 summer, 2 autumn, 3 winter. Advances the scroll offsets by the frame time.
SkyEnvironment evaluate_sky_environment(SkyEvaluator& evaluator, double time_of_day, float frame_time,
                                        int32_t tile_z, int32_t season);
SatelliteState evaluate_satellite(const formats::SkySatellite& satellite, double time_of_day, int32_t tile_z,
                                  int32_t season);
// Channels clamped to 0..255, alpha 0xFF.
uint32_t blend_colours(const std::array<uint32_t, 3>& colours, const std::array<float, 3>& weights);
glm::vec4 color_from_argb(uint32_t argb);
// "SpringClear" ... "WinterRain"; the season is masked to 0..3, the weather taken modulo 3.
std::string_view season_weather_name(uint32_t season, uint32_t weather);

}  // namespace tarvelo::renderer
