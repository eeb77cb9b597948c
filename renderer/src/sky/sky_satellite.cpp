// Where a satellite stands at a time of day, and its colours blended between rise, noon and set.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarvelo::renderer {

namespace {

constexpr int32_t day_seconds = 86400;
constexpr int32_t northern_rows = 12384;  // tile rows below this lie south of the peak row

}  // namespace

uint32_t blend_colours(const std::array<uint32_t, 3>& colours, const std::array<float, 3>& weights) {
  uint32_t out = 0xFF000000u;
  for (uint32_t shift : {0u, 8u, 16u}) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += double((colours[i] >> shift) & 0xFF) * weights[i];
    // Negative margins give negative weights, so the low end is clamped as well as the high.
    const double channel = std::clamp(std::trunc(sum), 0.0, 255.0);
    out |= uint32_t(channel) << shift;
  }
  return out;
}

glm::vec4 color_from_argb(uint32_t argb) {
  constexpr float scale = 0.003921569f;
  return {float((argb >> 16) & 0xFF) * scale, float((argb >> 8) & 0xFF) * scale, float(argb & 0xFF) * scale,
          float(argb >> 24) * scale};
}

std::string_view season_weather_name(uint32_t season, uint32_t weather) {
  static constexpr std::string_view names[12] = {"SpringClear", "SpringSnow",  "SpringRain",  "SummerClear",
                                                 "SummerSnow",  "SummerRain",  "AutumnClear", "AutumnSnow",
                                                 "AutumnRain",  "WinterClear", "WinterSnow",  "WinterRain"};
  return names[(season & 3) * 3 + weather % 3];
}

SatelliteState evaluate_satellite(const formats::SkySatellite& satellite, double time_of_day, int32_t tile_z,
                                  int32_t season) {
  const int64_t r = satellite.rise_time, s = satellite.set_time;
  const int64_t e = std::llabs(r - s);
  const double d = satellite.rise_position;
  const bool south = tile_z < northern_rows;
  const double g = std::trunc(double(e / 10) * (south ? d - 180.0 : 180.0 - d) / 90.0);
  double t = time_of_day;
  if (r < 0 && t - day_seconds > double(r)) t -= day_seconds;

  SatelliteState state;
  // A satellite that sets as it rises has no day to stand in.
  if (e == 0 || t < double(r) - g || t > double(s) + g) return state;
  state.visible = true;

  const double half = double(e) / 2.0;
  const double noon = std::trunc(double(r) + half);
  const double m = 1.0 - std::fabs(noon - t) / half;
  const double o = 1.0 - m;
  const bool morning = t <= noon;
  if (south)
    state.azimuth = float(morning ? d * m : -d * m);
  else
    state.azimuth = float(morning ? (180.0 - d) * m + d : o * d + 180.0);

  double q = (16384.0 - double(tile_z)) * 0.000125 * 180.0;
  // Rows more than 8000 below the pole row give q past 180, which folded once is a noon sun deep
  // below the horizon; the fold repeats instead, as the sun's height does with the latitude.
  q = std::fmod(q, 360.0);
  if (q < 0.0) q += 360.0;
  if (q > 180.0) q = 360.0 - q;
  if (q > 90.0) q = 180.0 - q;
  if (season == 1) q += 22.5;
  if (season == 3) q -= 22.5;
  state.elevation = float(std::sin(m * M_PI / 2.0) * q);
  state.scale = float((double(satellite.high_scale) * m + double(satellite.low_scale) * o) * 0.01);

  std::array<float, 3> w{0.0f, 0.0f, 0.0f};  // rise, high, set
  if (g == 0) {
    w = {0.0f, 1.0f, 0.0f};
  } else if (t < double(r)) {
    w[0] = float(1.0 - (double(r) - t) / g);
  } else if (t > double(s)) {
    w[2] = float(1.0 - (t - double(s)) / g);
  } else if (std::fabs(t - noon) < 3.0 * g) {
    w[1] = 1.0f;
  } else if (t > noon) {
    w[1] = float((double(s) - t) / g);
    w[2] = 1.0f - w[1];
  } else {
    w[1] = float((t - double(r)) / g);
    w[0] = 1.0f - w[1];
  }
  state.direct_colour = blend_colours(satellite.direct_colours, w);
  state.ambient_colour = blend_colours(satellite.ambient_colours, w);
  return state;
}

}  // namespace tarvelo::renderer
