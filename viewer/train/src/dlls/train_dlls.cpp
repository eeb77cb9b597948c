// What the cab's mouse, the windows, the tape and the frame hand to the running DLL set; each
// does nothing while none runs.
#include "dlls/train_dlls.h"

namespace tarvelo::viewer {

// The failure text and the groups go with the set, so neither describes trains that it no longer
// runs. A Wine prefix job under way and the brake request for the next start are left as they are.
void TrainDlls::stop() {
  set_.reset();
  problem_.clear();
  groups_.clear();
}

void TrainDlls::set_keys_enabled(bool on) {
  if (set_) set_->keys_enabled = on;
}

void TrainDlls::tell_engineer_present(bool present) {
  if (set_) set_->engineer_active = present;
}

void TrainDlls::sync_switches() {
  if (set_) set_->sync_switches();
}

void TrainDlls::set_air(std::uint8_t mode) {
  if (set_) set_->set_dll_air(mode);
}

void TrainDlls::set_switch(std::uint32_t id, std::uint32_t position) {
  // Unit -1 stands for the driven one.
  if (set_) set_->set_switch(id, position, -1);
}

bool TrainDlls::begin_switch_drag(std::uint32_t id, float scale, std::int64_t unit) {
  // False without a set tells the caller that no drag began.
  return set_ && set_->begin_switch_drag(id, scale, unit);
}

void TrainDlls::drag_switch(float dx, float dy, bool take_key_out) {
  if (set_) set_->drag_switch(dx, dy, take_key_out);
}

void TrainDlls::end_switch_drag() {
  if (set_) set_->end_switch_drag();
}

void TrainDlls::release_held_switch() {
  if (set_) set_->release_held_switch();
}

void TrainDlls::click_switch(std::uint32_t id, std::int32_t step, bool take_key_out, std::int64_t unit) {
  if (set_) set_->click_switch(id, step, take_key_out, unit);
}

bool TrainDlls::switch_driven_car(std::uint64_t car, const simulation::Train& train, std::int32_t dll_mode) {
  return set_ && set_->switch_driven_car(car, train, dll_mode);
}

std::uint64_t TrainDlls::take_resumed_with_dll() {
  // A set can exist without a consist, so both are tested; 0 means there is nothing to report.
  return set_ && set_->consist ? set_->consist->take_resumed_with_dll() : 0;
}

trainplugin::ControlChange TrainDlls::take_control_change() {
  // Without a consist the caller gets a default ControlChange, so it needs no test of its own for
  // a running set.
  return set_ && set_->consist ? set_->consist->take_control_change() : trainplugin::ControlChange{};
}

void TrainDlls::draw_cab_window(const std::function<void()>& extra) {
  if (set_ && set_->consist) draw_legacy_cab_window(*set_, extra);
}

}  // namespace tarvelo::viewer
