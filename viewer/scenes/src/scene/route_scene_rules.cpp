/*
 * Holds the route scene's small decisions as free functions that, apart from the settings read,
 * work only from their arguments. For the sky, sky_input joins sun direction, cloud cover and wind
 * drift into one input per frame. For the moving origin, rebase_shift decides on a shift and
 * shift_camera applies it to the camera. The rest covers situation paths, picking, loading limits,
 * ground height and the shadow focus.
 */
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/effects/light_rings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

// Only the exact text "0" switches off; a missing setting, an empty one or "false" counts as on.
bool world_toggle_on(const std::optional<std::string>& value) { return !value || *value != "0"; }

WorldToggles read_world_toggles() {
  WorldToggles toggles;
  toggles.traffic = world_toggle_on(read_setting("world_traffic"));
  toggles.precipitation = world_toggle_on(read_setting("world_precipitation"));
  toggles.smoke = world_toggle_on(read_setting("world_smoke"));
  return toggles;
}

// A bare name gets the extension and the folder: "morning" becomes morning.situation under
// situations. A name with a separator is returned unchanged, without an added extension.
std::filesystem::path resolve_situation_path(std::string_view name, const std::filesystem::path& situations) {
  const std::filesystem::path given{std::string(name)};
  // Both separators count, whatever the platform: situations come from Windows command lines too.
  if (name.find_first_of("/\\") != std::string_view::npos || given.has_parent_path()) return given;
  std::filesystem::path file = given;
  file.replace_extension(".situation");
  return situations / file;
}

std::optional<glm::vec3> rebase_shift(const glm::vec3& eye) {
  if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) return std::nullopt;
  if (std::fabs(eye.x) < 1000.0f && std::fabs(eye.z) < 1000.0f) return std::nullopt;
  // Whole units in x and z only, height untouched: an eye at (1000.4, 30, -12.6) gives (1000, 0,
  // -13).
  return glm::vec3(std::round(eye.x), 0.0f, std::round(eye.z));
}

void shift_camera(ViewerCamera& camera, const glm::vec3& shift) {
  camera.fly_position -= shift;
  camera.target -= shift;
}

std::optional<glm::vec3> cursor_ray(const glm::mat4& view_projection, const glm::vec3& eye,
                                    glm::vec2 cursor) {
  const glm::vec4 p = glm::inverse(view_projection) * glm::vec4(cursor.x, cursor.y, 0.5f, 1.0f);
  // Written as a negated comparison so that NaN from a singular matrix is refused too; the length
  // test below works the same way.
  if (!(std::fabs(p.w) > 1e-9f)) return std::nullopt;
  const glm::vec3 d = glm::vec3(p) / p.w - eye;
  const float length = glm::length(d);
  if (!(length > 1e-6f)) return std::nullopt;
  return d / length;
}

float sky_cloud_cover(float setting_cover, std::uint8_t weather) {
  // Zero is a real setting, a cloudless sky; only a negative cover leaves the choice to the
  // weather.
  if (setting_cover >= 0.0f) return setting_cover;
  if (weather == 2) return 0.92f;
  if (weather == 1) return 0.85f;
  return 0.42f;
}

glm::vec2 sky_wind_drift(std::optional<glm::vec2> direction, float speed) {
  if (direction) {
    const glm::vec2 drift = *direction * speed * 3.0f;
    // Drift shorter than 3 gives way to the fixed one: direction (1, 0) at speed 0.5 yields 1.5
    // and falls back, at speed 2 it yields (6, 0).
    if (glm::length(drift) >= 3.0f) return drift;
  }
  return {4.0f, 1.5f};
}

glm::vec3 sky_sun_direction(const renderer::SkyEnvironment& state) {
  // The sun stays 30 degrees below the horizon unless the first satellite is visible; its azimuth
  // is taken either way.
  float azimuth = 0.0f, elevation = -30.0f;
  if (!state.satellites.empty()) {
    const renderer::SatelliteState& first = state.satellites.front();
    azimuth = first.azimuth;
    if (first.visible) elevation = first.elevation;
  }
  return -renderer::light_direction(azimuth, elevation);
}

renderer::SkyInput sky_input(const renderer::SkyEnvironment& state, const SkyFrame& frame) {
  renderer::SkyInput input;
  input.sun = sky_sun_direction(state);
  input.eye_height = float(frame.eye.y);
  // The clouds are a field over the whole route: tile and offset in doubles, far from any origin.
  input.eye_x = double(frame.eye.tile_x) * 2048.0 + frame.eye.x;
  input.eye_z = double(frame.eye.tile_z) * 2048.0 + frame.eye.z;
  input.cover = sky_cloud_cover(frame.setting_cover, frame.weather);
  std::optional<glm::vec2> direction;
  float speed = 0.0f;
  if (frame.file && !frame.file->wind_layers.empty()) {
    const formats::WindLayer& wind = frame.file->wind_layers.front();
    // The vertical component is dropped, so y of the 2D vectors here means z in the world.
    direction = glm::vec2(wind.direction[0], wind.direction[2]);
    speed = wind.speed;
  }
  const glm::vec2 drift = sky_wind_drift(direction, speed);
  input.wind_x = drift.x;
  input.wind_z = drift.y;
  // Clouds follow the simulation's clock: they stand still at speed 0 or below, and run at most 60
  // times as fast.
  input.dt = frame.dt * std::clamp(frame.time_speed, 0.0f, 60.0f);
  return input;
}

bool own_sky_active(bool sky_exists, bool sky_state_valid, bool native_sky) {
  return sky_exists && sky_state_valid && native_sky;
}

std::uint64_t model_task_limit(bool ready, bool background, std::uint64_t hardware_threads) {
  if (ready && !background) return 4;
  // More tasks while loading or in the background: 16 threads allow 10, and an unknown count of 0
  // still allows 4.
  return std::max<std::uint64_t>(4, hardware_threads / 2 + 2);
}

std::uint64_t model_creation_limit(bool ready, bool background) { return ready && !background ? 2 : 4; }

// Takes the nearest sample without interpolation, with x and z measured from the tile's centre.
// Rows run from high z to low: with 256 samples of size 8, x = 0 and z = 1024 read column 128, row
// 0. The result is relative to base, but an unusable tile gives plain 0.
float terrain_height_at(const formats::TerrainTile& tile, double x, double z, double base) {
  const std::uint64_t n = tile.sample_count;
  if (n == 0 || tile.heights.size() < n * n || !(tile.sample_size > 0)) return 0.0f;
  const double s = tile.sample_size;
  const double half = s * double(n) * 0.5;
  const auto index = [&](double v) {
    const double r = std::round(v);
    // Catches negatives and NaN before the unsigned conversion, which is undefined for them.
    if (!(r > 0)) return std::uint64_t(0);
    return std::min<std::uint64_t>(n - 1, r >= double(n) ? n - 1 : std::uint64_t(r));
  };
  const std::uint64_t column = index((half + x) / s);
  const std::uint64_t row = index((half - z) / s);
  const double height = double(tile.heights[row * n + column]) * tile.sample_scale + tile.sample_floor;
  return float(height - base);
}

// Looking down, it steps along the view until the ground reaches the ray, and centres the sphere
// 0.6 of the way there. A level or upward view uses 40: centre at 24, radius 35.
FocusSphere shadow_focus_ahead(const glm::vec3& eye, const glm::vec3& forward, const GroundHeight& ground) {
  float d = 40.0f;
  if (forward.y < -0.01f) {
    d = 2.0f;
    for (;;) {
      const glm::vec3 p = eye + forward * d;
      const std::optional<float> h = ground ? ground(p) : std::nullopt;
      if (h && *h >= p.y) break;
      // Steps are 2 units at first and grow to 3% of the distance beyond about 67. Points without
      // a known height are passed over, so the cap at 200 is what ends the loop over missing
      // ground.
      d += std::max(0.03f * d, 2.0f);
      if (d > 200.0f) {
        d = 200.0f;
        break;
      }
    }
  }
  FocusSphere focus;
  focus.centre = eye + forward * (0.6f * d);
  focus.radius = std::max(0.5f * d + 15.0f, 25.0f);
  focus.axis = glm::vec3(0.0f, 0.0f, 1.0f);
  return focus;
}

}  // namespace tarvelo::viewer
