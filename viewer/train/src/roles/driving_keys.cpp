// The player's driving keys on the keyboard handles of the driven train.
#include <algorithm>

#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::apply_driving_keys(const SceneInput& input) {
  if (!keyboard_handles || units.empty() || units[0].role != kRoleDriven) return;
  simulation::DriverHandles& h = *keyboard_handles;
  // The release position springs back to running once its key is let go.
  if (h.valve_position == 0 && !input.train_brake_apply_held) h.valve_position = 1;
  // "]" moves the driver's valve up (towards braking), "[" down; "." and "," the independent.
  const bool valve_up = input.train_brake_release, valve_down = input.train_brake_apply;
  const bool independent_up = input.independent_release, independent_down = input.independent_apply;
  if (!input.throttle_up && !input.throttle_down && !input.reverser_forward && !input.reverser_back &&
      !valve_up && !valve_down && !independent_up && !independent_down && !input.ep_brake_toggle)
    return;
  if (input.throttle_up && h.notch < h.notch_count) ++h.notch;
  if (input.throttle_down && h.notch > 0) --h.notch;
  // Forward is the way the driver faces.
  std::int32_t s = 1;
  const Unit& first = units[0];
  if (driven_car >= 0 && static_cast<std::uint64_t>(driven_car) < first.cars.size() && first.train &&
      static_cast<std::uint64_t>(driven_car) < first.train->cars().size()) {
    const bool faces_rear = driven_cab && driven_cab->faces_rear;
    s = faces_rear == (first.train->cars()[driven_car].flipped != 0) ? 1 : -1;
  }
  if (input.reverser_forward && h.reverser * s < 1) h.reverser += s;
  if (input.reverser_back && h.reverser * s > -1) h.reverser -= s;
  if (valve_up && h.valve_position < 6) ++h.valve_position;
  if (valve_down && h.valve_position > 0) --h.valve_position;
  if (independent_up) h.independent = std::min(4.0f, h.independent + 0.5f);
  if (independent_down) h.independent = std::max(0.0f, h.independent - 0.5f);
  if (input.ep_brake_toggle) h.ep_brake = !h.ep_brake;
}

// Horn, bell, sand, pantographs and doors come with the train's sounds and doors.
void TrainView::handle_toggle_keys(const SceneInput&) {}

}  // namespace tarvelo::viewer
