#pragma once
// The route's environment file for the season and weather: chosen from the route's list, read
// once per file and kept, evaluated at the time of day, and turned into the frame's light.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/effects/frame_lighting.h"
#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/sky/sky_environment.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"

namespace tarvelo::viewer {

// The entry of the list for the season (0 spring ... 3 winter, low two bits) and weather (0 clear,
// 1 snow, 2 rain, modulo 3): the first whose name equals the wanted one in any case, else the
// first entry; null for an empty list.
const formats::RouteEnvironment* pick_environment(const std::vector<formats::RouteEnvironment>& entries,
                                                  std::uint8_t season, std::uint8_t weather);

// What the frame adds to the environment's light; the native sky replaces its fog and background.
struct EnvironmentExtras {
  const renderer::LightRings* rings = nullptr;
  const std::vector<renderer::LightRecord>* interior_lights = nullptr;
  const std::vector<renderer::ModelPortal>* portals = nullptr;
  bool native_sky = false;
  glm::vec3 sky_ambient{0.0f};     // the native sky's ambient colour
  renderer::FogRing sky_fog_ring;  // and its fog ring
  renderer::CloudShadow sky_cloud_shadow;
};

class EnvironmentChoice {
 public:
  using Loader = std::function<formats::EnvironmentFile(const core::VirtualPath&)>;
  // Called at every change of season or weather, with or without an environment.
  using SeasonHook = std::function<void(std::uint8_t season, std::uint8_t weather)>;
  // Called when a record is bound: the terrain's water, the precipitation, the smoke's wind and
  // the sky layers take it with its texture folders.
  using BoundHook =
      std::function<void(const formats::EnvironmentFile&, const std::vector<core::VirtualPath>&)>;

  EnvironmentChoice(std::vector<formats::RouteEnvironment> entries, core::VirtualPath route_folder,
                    Loader loader);

  void set_hooks(SeasonHook on_season, BoundHook on_bound);

  // Once a frame before the sky is evaluated; the same pair as before does nothing at all.
  void load(std::uint8_t season, std::uint8_t weather);
  // The sky state of this frame, when an environment is bound.
  void evaluate(double time_of_day, float frame_time, std::int32_t tile_z, std::int32_t season);

  // The frame's light: the fixed light until an environment was evaluated.
  SceneEnvironment environment(const EnvironmentExtras& extras) const;

  const std::string& name() const { return name_; }
  const formats::EnvironmentFile* current() const { return current_; }
  const std::optional<renderer::SkyEnvironment>& sky_state() const { return sky_state_; }
  const renderer::SkyEvaluator* sky_clock() const { return sky_clock_ ? &*sky_clock_ : nullptr; }
  size_t cached_files() const { return cache_.size(); }

 private:
  std::vector<formats::RouteEnvironment> entries_;
  core::VirtualPath route_folder_;
  Loader loader_;
  SeasonHook on_season_;
  BoundHook on_bound_;
  bool chosen_ = false;
  std::uint8_t season_ = 0, weather_ = 0;
  std::string name_;
  std::map<std::string, formats::EnvironmentFile> cache_;
  const formats::EnvironmentFile* current_ = nullptr;
  std::optional<renderer::SkyEvaluator> sky_clock_;
  std::optional<renderer::SkyEnvironment> sky_state_;
};

}  // namespace tarvelo::viewer
