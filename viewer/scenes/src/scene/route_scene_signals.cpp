// The signal view's two questions about trains: how far a train still runs on its traffic run,
// and whether the player drives it. The train view made at attach answers them; without one
// there is no train to ask about, so both answer no. Detach empties them before the train view
// goes.

#include "route_scene_object.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::viewer {

void RouteScene::install_signal_callbacks() {
  if (!signals_) return;
  const simulation::TrafficControl* control = trains_ ? trains_->traffic_control() : nullptr;
  signals_->set_train_distance_callback([control](const simulation::Train& train) -> std::optional<double> {
    if (!control) return std::nullopt;
    return control->distance_left(train.id());
  });
  const SceneTrains* view = trains_.get();
  signals_->set_driven_train_callback(
      [view](const simulation::Train& train) { return view && view->is_driven_train(train.id()); });
}

}  // namespace tarvelo::viewer
