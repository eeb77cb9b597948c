#pragma once
// The trains' shapes asked of the loading tasks: the nearest trains first and six loads at most
// in flight, the freight loads among them, the cabs' shapes, and the models of trains gone far
// let go.

#include <cstddef>
#include <utility>

#include "tarvelo/viewer/train/models/model_requests.h"

namespace tarvelo::renderer {
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

class CabView;
class TrainModel;

class TrainModelRequests {
 public:
  // Each frame: the cabs in use and the cars near the player or the eye ask for their shapes,
  // finished loads go to the library, and once a second far trains' models are let go.
  void request(TrainModel& model, renderer::ModelLibrary& models);
  // Once a second at most: the shapes no car near the player or the eye uses are let go, and
  // their cars ask again when they come back.
  void release_far(TrainModel& model, renderer::ModelLibrary& models);
  // Shape and freight loads in flight: started, their results not taken.
  std::size_t loads_in_flight(const TrainModel& model) const;
  std::size_t freight_in_flight() const { return r_.freight_loads.size(); }
  // Every car of the player's train has its shape, or waits for none that can still come.
  bool player_settled(const TrainModel& model, const renderer::ModelLibrary& models) const;

  // The second cab went, or the driven and the second cab changed places.
  void forget_viewed_cab() { r_.viewed_cab = {}; }
  void swap_cabs() { std::swap(r_.driven_cab, r_.viewed_cab); }

  // The seams by which tests look at the requests and let far models go without waiting.
  const ModelRequests& state_for_tests() const { return r_; }
  void forget_last_release_for_tests() { r_.last_release = {}; }

 private:
  // Loads a cab's shape once into the library, saying so once when it fails, and binds the cab
  // view to it once it is there.
  void request_cab_shape(const TrainModel& model, CabView& cab, CabShapeRequest& request,
                         renderer::ModelLibrary& models);

  ModelRequests r_;
};

}  // namespace tarvelo::viewer
