/*
 * Keeps a Unit's current and previous poses, distances and body states, and tells through a serial
 * when the inputs of its poses have changed. A reset reads the current state from the train,
 * copies it over the previous one and forces a new serial. The copy must come before
 * note_pose_inputs, which compares the two.
 */
#include "tarvelo/viewer/train/units/view_unit.h"

#include <atomic>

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
  note_pose_inputs(true);
}

void ViewUnit::note_pose_inputs(bool reset) {
  static std::atomic<std::uint64_t> serials{0};
  bool changed = reset;
  bool on_ground = false;
  const std::size_t n = train ? train->cars().size() : 0;
  if (pose_moving.size() != n) {
    pose_moving.resize(n);
    changed = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const MovingCarPose moving = moving_car_pose(train->cars()[i]);
    // A derailed car with some roll keeps poses_stand false even when both steps are equal.
    on_ground = on_ground || (moving.derail_state != 0 && moving.roll != 0.0f);
    if (!(moving == pose_moving[i])) {
      pose_moving[i] = moving;
      changed = true;
    }
  }
  const bool same_steps = previous_positions == current_positions && previous_controls == current_controls;
  poses_stand = same_steps && !on_ground;
  // The counter is shared by all Units and its first number is 1, so 0 marks a Unit that has none
  // yet.
  if (changed || !same_steps || pose_serial == 0) pose_serial = ++serials;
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
