#include <chrono>
#include <cstdio>
#include <filesystem>

#include "route_scene_object.h"
#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/viewer/scenes/roads/forest_clearance_build.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/start/loading_stages.h"

namespace tarvelo::viewer {

namespace {

// A GPU part stays only when it could be set up.
template <class Part, class... Args>
std::unique_ptr<Part> make_ready(Args&&... args) {
  auto part = std::make_unique<Part>(std::forward<Args>(args)...);
  if (!part->is_ready()) part.reset();
  return part;
}

std::string last_name(const core::VirtualPath& folder) {
  const std::string& text = folder.text;
  const std::size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Beyond the streamed tiles from anywhere in the middle one. The flying camera's distance means
// nothing for what it sees, so a short one (a saved view, the wheel) must not pull the far plane
// in to a few hundred metres and cut the world off there.
constexpr float route_far_plane = 20000.0f;

}  // namespace

float RouteScene::terrain_height_at_origin() const {
  const core::VirtualPath tiles = route_folder_.join("TILES").value_or(route_folder_);
  const formats::TerrainTile tile =
      formats::read_terrain_tile(*setup_.vfs, tiles, origin_.tile_x, origin_.tile_z);
  if (!tile.error.empty()) return 0.0f;
  return terrain_height_at(tile, origin_.x, origin_.z, origin_.y);
}

std::string RouteScene::attach(const SceneGpu& gpu, ViewerCamera& camera) {
  const std::int64_t start = steady_clock_ns();
  attached_ = true;
  // A route opened after another has loaded times its own start.
  if (start_stages().has("settled frames")) start_stages().restart(start);

  // Forests keep their trees off the track and the roads.
  std::shared_ptr<renderer::ForestClearance> clearance =
      make_forest_clearance(*setup_.vfs, route_folder_, overlay_ ? &overlay_->network() : nullptr);
  std::printf("forest clearance: %zu pieces of track and road, %lld ms\n", clearance->segments().size(),
              static_cast<long long>((steady_clock_ns() - start) / 1000000));
  renderer::set_forest_clearance(clearance);
  forest_clearance_distance_ = renderer::forest_clearance_distance();
  LoadingStages& stages = start_stages();
  stages.mark("clearance", steady_clock_ns());

  streamer_ = std::make_unique<renderer::RouteStreamer>(setup_.vfs, route_folder_, origin_, 1);
  streamer_->update(origin_);
  models_ = std::make_unique<renderer::ModelLibrary>(gpu.renderer, setup_.vfs, streamer_->texture_folders());
  model_cache_.clear();
  cache_generation_ = ~std::uint64_t(0);
  attach_world_sounds(gpu.audio);
  audio_engine_ = gpu.audio;
  crossings_.reset();
  if (overlay_) crossings_ = std::make_unique<CrossingView>(setup_.vfs, route_folder_, &overlay_->network());
  road_traffic_ = std::make_unique<RoadTraffic>(setup_.vfs, route_folder_, origin_);
  if (!road_traffic_->usable()) road_traffic_.reset();
  stages.mark("streamer", steady_clock_ns());

  // The own sky's noise and pipelines and the terrain's pipelines take longer than the streaming
  // of a small route: they are made beside it, and the loading waits for them.
  sky_layers_ = make_ready<renderer::SkyLayers>(gpu.device, gpu.color_format);
  sky_.reset();
  sky_in_making_.start([device = gpu.device, format = gpu.color_format] {
    return std::make_unique<renderer::Sky>(device, format);
  });
  stages.mark("sky", steady_clock_ns());
  terrain_ = std::make_unique<renderer::TerrainRenderer>(gpu.device, gpu.color_format, setup_.vfs,
                                                         route_folder_, origin_, 2);
  terrain_unchecked_ = true;
  stages.mark("terrain", steady_clock_ns());
  lines_ = make_ready<renderer::LineRenderer>(gpu.device, gpu.color_format);
  cab_screens_ = make_ready<renderer::CabScreens>(gpu.device, gpu.color_format);
  sprites_ = make_ready<renderer::LightSprites>(gpu.device, gpu.color_format);
  cab_screen_feed_.clear();
  precipitation_ = make_ready<ParticleEffects>(gpu.device, gpu.color_format, setup_.vfs);
  smoke_ = make_ready<SmokeEffects>(gpu.device, gpu.color_format, setup_.vfs);
  weather_sound_ = std::make_unique<WeatherSound>(setup_.vfs, route_folder_);
  occlusion_ =
      make_ready<renderer::OcclusionQueries>(gpu.device, gpu.color_format, renderer::frame_sample_count());
  if (overlay_) overlay_->attach(gpu.device, gpu.color_format);

  if (overlay_) {
    signals_ = std::make_unique<SignalView>(setup_.vfs, route_folder_, origin_, overlay_->network());
    signals_->attach_renderers(gpu.device, gpu.color_format);
    // Without a connection a saved snapshot is played locally: junctions and trains now, the
    // signal heads on the first update that has the signal system.
    if (setup_.snapshot && !setup_.connection) {
      apply_snapshot(*setup_.snapshot, overlay_->network(), pending_trains_);
      signal_heads_pending_ = true;
    }
  }
  attach_trains();
  tell_settings_problem();
  // The network game's client applies the server's snapshot itself, on its first update.
  if (trains_ && overlay_ && setup_.snapshot && setup_.connection && play_client_maker_)
    net_ = play_client_maker_(setup_, *trains_);
  attach_track_control();
  attach_activity();
  if (signals_) install_signal_callbacks();

  camera.distance = 1000.0f;
  camera.far = route_far_plane;
  camera.fly_position = glm::vec3(0.0f, terrain_height_at_origin() + 30.0f, 0.0f);
  camera.pitch = 0.08f;
  camera.flying = true;

  std::puts("route streaming: 3x3 tiles, async world/shape/ACE jobs");
  std::puts(
      "free camera (outside the cab and the F3 views): RMB look, W A S D move, Q / E down / up, Shift "
      "faster, F free / orbit, V follow the train; Esc the panel, its Controls tab lists every key");
  std::fflush(stdout);

  status_ = SceneStatus{};
  status_.ready = false;
  // A start in the cab waits for the train; the clock stands still until then.
  status_.hold_clock = trains_ && !setup_.consist.empty() && setup_.spawn == 1;
  status_.progress = 0.0f;
  status_.message = "Loading the route";
  status_.detail = last_name(route_folder_);
  if (!setup_.consist.empty()) status_.detail += "  \xE2\x80\x94  " + setup_.consist;
  loading_ = LoadingCounters{};
  device_ = gpu.device;
  loading_.start_ns = steady_clock_ns();
  stages.mark("scene", loading_.start_ns);
  return {};
}

}  // namespace tarvelo::viewer
