#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::viewer {

void ViewUnit::reset_track_history() {
  current_positions.clear();
  current_distances.clear();
  if (train) {
    current_positions = train->car_poses();
    for (const simulation::TrainCar& car : train->cars()) current_distances.push_back(car.travelled);
  }
  capture_car_states();
  previous_positions = current_positions;
  previous_distances = current_distances;
  previous_controls = current_controls;
}

void ViewUnit::capture_car_states() {
  if (!train) {
    current_controls.clear();
    return;
  }
  const auto& sim_cars = train->cars();
  current_controls.resize(sim_cars.size());
  for (std::size_t i = 0; i < sim_cars.size(); ++i) current_controls[i] = body_state_of(sim_cars[i]);
}

}  // namespace tarvelo::viewer
