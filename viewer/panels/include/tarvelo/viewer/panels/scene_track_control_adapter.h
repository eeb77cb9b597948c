#pragma once
// The track control panel as the route scene holds it: the program hands the scene this maker.

#include <memory>

#include "tarvelo/viewer/scenes/interfaces/scene_track_control.h"

namespace tarvelo::viewer {

class TrackControlPanel;

std::unique_ptr<SceneTrackControl> make_scene_track_control(const simulation::TrackNetwork& network,
                                                            const formats::RoutePosition& origin);

// The panel behind a window made by make_scene_track_control; null for any other.
TrackControlPanel* track_control_panel_of(SceneTrackControl& window);

}  // namespace tarvelo::viewer
