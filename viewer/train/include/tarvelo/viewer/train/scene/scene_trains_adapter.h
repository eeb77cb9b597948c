#pragma once
// The train view as the route scene sees it: the program hands the scene this maker.

#include <memory>

#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"

namespace tarvelo::viewer {

class TrainView;

std::unique_ptr<SceneTrains> make_scene_trains(std::shared_ptr<core::Vfs> vfs, const core::VirtualPath& route,
                                               const formats::RoutePosition& origin,
                                               simulation::TrackNetwork* network);

// The train view behind a scene's trains made by make_scene_trains; null for any other.
TrainView* train_view_of(SceneTrains& trains);

}  // namespace tarvelo::viewer
