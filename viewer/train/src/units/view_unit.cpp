#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::viewer {

void ViewUnit::reset_track_history() {
  current_positions.clear();
  current_distances.clear();
  current_controls.clear();
  if (train) {
    current_positions = train->car_poses();
    for (const simulation::TrainCar& car : train->cars()) {
      current_distances.push_back(car.travelled);
      current_controls.push_back(body_state_of(car));
    }
  }
  previous_positions = current_positions;
  previous_distances = current_distances;
  previous_controls = current_controls;
}

}  // namespace tarvelo::viewer
