/*
 * Builds the route scene from a route folder and takes its parts down again. make_route_scene
 * needs a readable route file with a start position, but goes on without a track network; it
 * creates the RouteScene first and then gives it the makers for its other parts. detach silences
 * the sounds and releases the parts in a fixed order, in which the audio pointer is cleared only
 * after its users have been stopped.
 */
#include "route_scene_object.h"

#include <cstdio>

#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/net/rts_connection.h"

namespace tarvelo::viewer {

// Returns the scene with an empty string, or null with the error text. setup.vfs must not be null,
// as it is used at once.
std::pair<std::unique_ptr<ViewerScene>, std::string> make_route_scene(
    SceneSetup setup, const core::VirtualPath& route_folder, SceneTrainsMaker trains,
    SceneTrackControlMaker track_control, SceneActivityMaker activity, SceneInspectorMaker inspector,
    SceneTapeWindowMaker tape_window, PlayClientMaker play_client) {
  // The loading's files are counted from the route file on, to the end of loading.
  setup.vfs->count_reads();
  const formats::RouteFile route = formats::find_route_file(*setup.vfs, route_folder);
  if (!route.error.empty()) return {nullptr, "Route load failed: " + route.error};
  if (!route.start) return {nullptr, "Route load failed: RouteStart missing."};
  std::string error;
  std::unique_ptr<simulation::TrackNetwork> network =
      simulation::load_track_network(*setup.vfs, route_folder, &error);
  // A missing network is only reported: the scene is then made without a track overlay.
  if (!network) {
    std::printf("track network not loaded: %s\n", error.c_str());
    std::fflush(stdout);
  }
  EnvironmentEntries environments;
  for (const formats::RouteEnvironment& e : route.environments) environments.emplace_back(e.name, e.file);
  // setup is moved from here and the network is taken out of its pointer, so neither may be used
  // after this call.
  std::unique_ptr<ViewerScene> scene = make_route_scene_object(std::move(setup), route_folder, *route.start,
                                                               environments, network, std::move(trains));
  // The cast holds because make_route_scene_object creates nothing but a RouteScene.
  static_cast<RouteScene&>(*scene).set_track_control_maker(std::move(track_control));
  static_cast<RouteScene&>(*scene).set_activity_maker(std::move(activity));
  static_cast<RouteScene&>(*scene).set_inspector_maker(inspector);
  // Unlike the makers around it, this one is called right here and its result handed over.
  if (tape_window) static_cast<RouteScene&>(*scene).set_tape_window(tape_window());
  static_cast<RouteScene&>(*scene).set_play_client_maker(std::move(play_client));
  return {std::move(scene), std::string()};
}

std::unique_ptr<ViewerScene> make_route_scene_object(SceneSetup setup, const core::VirtualPath& route_folder,
                                                     const formats::RoutePosition& route_start,
                                                     const EnvironmentEntries& environment_entries,
                                                     std::unique_ptr<simulation::TrackNetwork>& network,
                                                     SceneTrainsMaker trains) {
  // The network comes by reference and is moved on, which leaves the caller's pointer empty.
  auto scene = std::make_unique<RouteScene>(std::move(setup), route_folder, route_start, environment_entries,
                                            std::move(network));
  scene->set_trains_maker(std::move(trains));
  return scene;
}

RouteScene::RouteScene(SceneSetup setup, const core::VirtualPath& route_folder,
                       const formats::RoutePosition& route_start,
                       const EnvironmentEntries& environment_entries,
                       std::unique_ptr<simulation::TrackNetwork> network)
    : setup_(std::move(setup)),
      route_folder_(route_folder),
      origin_(route_start),
      environment_entries_(environment_entries),
      cab_screen_feed_([this](const core::VirtualPath& path) {
        // Runs at each texture load, not at construction. Without a file system it returns an
        // error text, which the feed prints. It captures this, so the scene must stay at its
        // address.
        if (!setup_.vfs) return formats::AceDecodeResult{std::nullopt, "no content file system"};
        return formats::load_ace(*setup_.vfs, path);
      }),
      overlay_(network ? std::make_unique<TrackOverlay>(std::move(network), route_start) : nullptr),
      toggles_(read_world_toggles()) {}

// Members go in reverse order; detach has already released the GPU parts when it ran.
RouteScene::~RouteScene() = default;

// Each part is tested or reset in a way that allows for its absence, so a scene that is only
// partly set up can be detached too.
void RouteScene::detach() {
  attached_ = false;
  // The connection first, so that nothing arrives for parts that are going.
  if (setup_.connection) setup_.connection->close();
  // The sounds are stopped while both their owners and audio_ still exist; after the resets below
  // nothing could stop them.
  if (world_sounds_ && audio_) world_sounds_->stop_all(*audio_);
  if (trains_ && audio_) trains_->stop_car_sounds(*audio_);
  if (crossings_ && audio_) crossings_->stop_sounds(*audio_);
  if (weather_sound_) weather_sound_->stop(audio_);
  weather_sound_.reset();
  track_control_.reset();
  // The signal system keeps nothing that points into the train view.
  if (signals_) {
    signals_->set_train_distance_callback({});
    signals_->set_driven_train_callback({});
  }
  // Released only after the signal callbacks have been emptied, since those may lead into the
  // train view.
  trains_.reset();
  world_sounds_.reset();
  audio_ = nullptr;
  audio_engine_ = nullptr;
  device_ = nullptr;
  unseen_done_.reset();
  signals_.reset();
  if (overlay_) overlay_->detach();
  crossings_.reset();
  road_traffic_.reset();
  smoke_.reset();
  precipitation_.reset();
  terrain_.reset();
  terrain_unchecked_ = false;
  sky_layers_.reset();
  // A sky still in the making is dropped as well, so that it cannot turn up after the detach.
  sky_in_making_.drop();
  sky_.reset();
  lines_.reset();
  cab_screens_.reset();
  // The feed's texture indices belong to the sink released just before, so they are forgotten with
  // it.
  cab_screen_feed_.clear();
  sprites_.reset();
  occlusion_.reset();
  model_cache_.clear();
  draw_entries_.clear();
  // The highest 64-bit value will not match a generation counted up from zero, so the emptied
  // cache is not taken for a current one.
  cache_generation_ = ~std::uint64_t(0);
  models_.reset();
  streamer_.reset();
}

}  // namespace tarvelo::viewer
