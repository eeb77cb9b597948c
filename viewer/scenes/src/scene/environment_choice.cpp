/*
 * Picks the route's environment file for a season and weather and turns it into the light and fog
 * of a frame. load chooses the file, reads it through the loader or the cache and starts a sky
 * clock on it; evaluate computes the sky for a time of day; environment translates that result for
 * the scene. Until an evaluation has run after a load, the fixed light is given. current_ points
 * into cache_, so a cached file must stay in place while it is chosen.
 */
#include "tarvelo/viewer/scenes/scene/environment_choice.h"

#include <cstdio>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only the letters A to Z, so the result does not depend on the locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const formats::RouteEnvironment* pick_environment(const std::vector<formats::RouteEnvironment>& entries,
                                                  std::uint8_t season, std::uint8_t weather) {
  if (entries.empty()) return nullptr;
  const std::string_view wanted = renderer::season_weather_name(season, weather);
  for (const formats::RouteEnvironment& entry : entries)
    if (same_name(entry.name, wanted)) return &entry;
  // No entry of the wanted name: the first one stands in, so null is returned only for an empty
  // list.
  return &entries.front();
}

EnvironmentChoice::EnvironmentChoice(std::vector<formats::RouteEnvironment> entries,
                                     core::VirtualPath route_folder, Loader loader)
    : entries_(std::move(entries)), route_folder_(std::move(route_folder)), loader_(std::move(loader)) {}

void EnvironmentChoice::set_hooks(SeasonHook on_season, BoundHook on_bound) {
  on_season_ = std::move(on_season);
  on_bound_ = std::move(on_bound);
}

void EnvironmentChoice::load(std::uint8_t season, std::uint8_t weather) {
  // Calling again with the same pair costs nothing and keeps the sky state. chosen_ lets the very
  // first call through even when the pair equals the initial values.
  if (chosen_ && season == season_ && weather == weather_) return;
  chosen_ = true;
  season_ = season;
  weather_ = weather;
  // The season hook runs on each change, also when no environment is found or its file fails; the
  // other hook runs only once a file is bound.
  if (on_season_) on_season_(season, weather);

  const formats::RouteEnvironment* entry = pick_environment(entries_, season, weather);
  name_ = entry ? entry->file : std::string();
  // Until the next evaluation the frame gets the fixed light.
  current_ = nullptr;
  sky_clock_.reset();
  sky_state_.reset();
  if (!entry) return;

  const core::VirtualPath folder = route_folder_.join("ENVFILES").value_or(route_folder_);
  // Cached by file name, so entries that name the same file share one read. A failed file is kept
  // with its error, and is therefore reported only once.
  auto it = cache_.find(entry->file);
  if (it == cache_.end()) {
    const core::VirtualPath path = folder.join(entry->file).value_or(folder);
    it = cache_.emplace(entry->file, loader_ ? loader_(path) : formats::EnvironmentFile{}).first;
    if (!it->second.error.empty())
      std::printf("environment '%s' not loaded: %s\n", entry->file.c_str(), it->second.error.c_str());
  }
  if (!it->second.error.empty()) return;

  current_ = &it->second;
  sky_clock_.emplace(*current_);
  std::vector<core::VirtualPath> search;
  // The route's own texture folder goes before the shared one in the search list.
  search.push_back(folder.join("TEXTURES").value_or(folder));
  if (auto global = core::VirtualPath::parse("GLOBAL/TEXTURES")) search.push_back(*global);
  if (on_bound_) on_bound_(*current_, search);
}

void EnvironmentChoice::evaluate(double time_of_day, float frame_time, std::int32_t tile_z,
                                 std::int32_t season) {
  if (!sky_clock_) return;
  sky_state_ = renderer::evaluate_sky_environment(*sky_clock_, time_of_day, frame_time, tile_z, season);
}

SceneEnvironment EnvironmentChoice::environment(const EnvironmentExtras& extras) const {
  if (!sky_state_) return fixed_light_environment();
  const renderer::FrameLighting& light = sky_state_->lighting;
  SceneEnvironment env;
  env.sun_colour = light.sun_diffuse;
  env.ambient_colour = light.sun_ambient;
  env.light_direction = light.sun_direction;
  env.fog_ring_on = 0;
  env.sun_way = {0.0f, 1.0f};
  if (extras.rings) env.rings = *extras.rings;
  if (extras.interior_lights) env.interior_lights = *extras.interior_lights;
  if (extras.portals) env.portals = *extras.portals;
  env.fog_colour = light.fog_colour;
  env.fog_start = light.fog_start;
  env.fog_end = light.fog_end;
  // Written as a negation so that a NaN fog end also takes the file's distance, which a plain test
  // for zero or less would miss.
  if (!(env.fog_end > 0.0f) && current_ && current_->fog_distance > 0.0f) {
    // The evaluation leaves the fog to the file: its day or night colour out to its distance.
    env.fog_colour = renderer::color_from_argb(sky_state_->outside_first_window ? current_->fog_night_colour
                                                                                : current_->fog_day_colour);
    env.fog_end = current_->fog_distance;
  }
  // The fog's colour is the horizon, the background of the frame.
  env.clear_color = glm::vec4(glm::vec3(env.fog_colour), 1.0f);
  // Comes last because it overrides the fog chosen above. The fog keeps only its alpha, its range
  // becomes fixed, starting at 0.4 of its end (0.4 * 4096 = 1638.4), and the background turns
  // black instead of the horizon's colour.
  if (extras.native_sky) {
    env.fog_colour = glm::vec4(extras.sky_ambient, env.fog_colour.a);
    env.fog_ring_on = extras.sky_fog_ring.valid ? 1 : 0;
    env.sun_way = {extras.sky_fog_ring.way_x, extras.sky_fog_ring.way_z};
    env.fog_ring = extras.sky_fog_ring.colours;
    env.fog_start = 1638.4f;
    env.fog_end = 4096.0f;
    env.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    env.cloud_shadow = extras.sky_cloud_shadow;
  }
  env.from_environment = true;
  return env;
}

}  // namespace tarvelo::viewer
