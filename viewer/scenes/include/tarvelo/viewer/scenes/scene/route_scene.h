#pragma once
// The scene that shows a route: streamed world tiles and models, terrain, sky and the parts of the
// route world that live on the track network, driven by the window loop.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/interfaces/net_client.h"
#include "tarvelo/viewer/scenes/interfaces/scene_activity.h"
#include "tarvelo/viewer/scenes/interfaces/scene_inspector.h"
#include "tarvelo/viewer/scenes/interfaces/scene_tape_window.h"
#include "tarvelo/viewer/scenes/interfaces/scene_track_control.h"
#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::simulation {
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

using EnvironmentEntries = std::vector<std::pair<std::string, std::string>>;

// Reads the route file and the track network; the scene, or null and "Route load failed: " with
// the reason. A track network that does not load is reported on standard output and left out.
// With a maker the scene has trains once the network loaded, and with the second one a track
// control window beside them; with the third, an activity runtime when the set-up has an activity;
// with the fourth, the inspector; with the last, the play client of a network game.
std::pair<std::unique_ptr<ViewerScene>, std::string> make_route_scene(
    SceneSetup setup, const core::VirtualPath& route_folder, SceneTrainsMaker trains = {},
    SceneTrackControlMaker track_control = {}, SceneActivityMaker activity = {},
    SceneInspectorMaker inspector = {}, SceneTapeWindowMaker tape_window = {},
    PlayClientMaker play_client = {});

// Allocates the scene; the network is moved in (the caller's pointer is null afterwards).
std::unique_ptr<ViewerScene> make_route_scene_object(SceneSetup setup, const core::VirtualPath& route_folder,
                                                     const formats::RoutePosition& route_start,
                                                     const EnvironmentEntries& environment_entries,
                                                     std::unique_ptr<simulation::TrackNetwork>& network,
                                                     SceneTrainsMaker trains = {});

}  // namespace tarvelo::viewer
