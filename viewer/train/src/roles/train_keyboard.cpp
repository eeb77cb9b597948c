// The keyboard handles of the driven train: made over its locomotives, and moved by the
// player's keys.
#include "roles/train_keyboard.h"

#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/simulation/brakes/driver_brake_valve.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer {

void TrainKeyboard::take(simulation::Train& train, std::uint64_t car) {
  handles_ = simulation::make_keyboard_controller(train, car);
}

// Makes new handles for the train and copies the old settings into them. When there were no old
// handles, or none could be made now, the result of take stands as it is.
void TrainKeyboard::take_keeping_handles(simulation::Train& train, std::uint64_t car) {
  const std::shared_ptr<simulation::DriverHandles> old = std::move(handles_);
  take(train, car);
  if (!old || !handles_) return;
  // Saved first because the copy below overwrites it. Old notch 8 on a train with 5 notches
  // becomes 5, so the notch never exceeds the new count.
  const std::uint32_t notches = handles_->notch_count;
  *handles_ = *old;
  handles_->notch_count = notches;
  handles_->notch = std::min(old->notch, notches);
}

void TrainKeyboard::take_shut_off(simulation::Train& train, std::uint64_t car) {
  // Must be read before the call, which replaces the handles. Handles made for the first time keep
  // the values they were made with; only carried-over ones are shut off.
  const bool kept = handles_ != nullptr;
  take_keeping_handles(train, car);
  if (!kept || !handles_) return;
  handles_->notch = 0;
  handles_->reverser = 0;
  handles_->valve_position = 0;
  handles_->flag_a = false;
  handles_->flag_b = false;
  handles_->flag_c = false;
}

void TrainKeyboard::apply(const TrainModel& trains, const SceneInput& input) {
  if (!handles_ || trains.units.empty() || trains.player_unit().role != kRoleDriven) return;
  using A = TrainAction;
  const ActionSet<TrainAction> keys = train_actions(input);
  simulation::DriverHandles& h = *handles_;
  // The release position springs back to running once its key is let go.
  if (h.valve_position == 0 && !keys[A::brake_down_held]) h.valve_position = 1;
  // "]" moves the driver's valve up (towards braking), "[" down; "." and "," the independent.
  const bool valve_up = keys[A::brake_up], valve_down = keys[A::brake_down];
  const bool independent_up = keys[A::independent_up], independent_down = keys[A::independent_down];
  // Leaves only after the spring-back above, which has to work on a frame with no key pressed.
  if (!keys[A::throttle_up] && !keys[A::throttle_down] && !keys[A::reverser_forward] &&
      !keys[A::reverser_back] && !valve_up && !valve_down && !independent_up && !independent_down &&
      !keys[A::ep])
    return;
  if (keys[A::throttle_up] && h.notch < h.notch_count) ++h.notch;
  if (keys[A::throttle_down] && h.notch > 0) --h.notch;
  // Forward is the way the driver faces.
  std::int32_t s = 1;
  const ViewUnit& first = trains.player_unit();
  const std::int64_t driven_index = trains.cabs.driven_car();
  if (driven_index >= 0 && static_cast<std::uint64_t>(driven_index) < first.cars.size() && first.train &&
      static_cast<std::uint64_t>(driven_index) < first.train->cars().size()) {
    const bool faces_rear = trains.cabs.driven() && trains.cabs.driven()->faces_rear;
    // An unflipped car with a forward cab gives 1, and so does a flipped car with a cab facing the
    // rear, as the two turns cancel out. Just one of them gives -1.
    s = faces_rear == (first.train->cars()[static_cast<std::size_t>(driven_index)].flipped != 0) ? 1 : -1;
  }
  // The product is the reverser as the driver sees it. With s = -1, forward takes 0 to -1, and a
  // second press stops there because -1 * -1 is not below 1.
  if (keys[A::reverser_forward] && h.reverser * s < 1) h.reverser += s;
  if (keys[A::reverser_back] && h.reverser * s > -1) h.reverser -= s;
  if (valve_up && h.valve_position < 6) ++h.valve_position;
  if (valve_down && h.valve_position > 0) --h.valve_position;
  // Half steps between 0 and 4, so eight presses cover the whole range.
  if (independent_up) h.independent = std::min(4.0f, h.independent + 0.5f);
  if (independent_down) h.independent = std::max(0.0f, h.independent - 0.5f);
  if (keys[A::ep]) h.ep_brake = !h.ep_brake;
}

void TrainKeyboard::spring_back_from_release() {
  if (handles_ && handles_->valve_position == 0) handles_->valve_position = 1;
}

// Leaves the brake settings alone. set_train_role calls it before the controls are attached, so
// the handles carried over to the next train have notch and reverser at 0.
void TrainKeyboard::close_throttle() {
  if (!handles_) return;
  handles_->notch = 0;
  handles_->reverser = 0;
}

void TrainKeyboard::brake_in_emergency() {
  if (handles_)
    handles_->valve_position = static_cast<std::uint8_t>(simulation::DriverValvePosition::emergency);
}

void TrainKeyboard::set_ep_brake(bool on) {
  if (handles_) handles_->ep_brake = on;
}

// True only on a change, so a held key gives one sound event in handle_toggle_keys and its release
// another.
bool TrainKeyboard::set_sanding(bool on) {
  if (!handles_ || handles_->sanding == on) return false;
  handles_->sanding = on;
  return true;
}

}  // namespace tarvelo::viewer
