// The train settings the settings file keeps: read once, saved on each change.
#include "settings/train_settings.h"

#include <string>

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/frame/frame_state.h"

namespace tarvelo::viewer {

// Fills the fields kept in the file on the first call and returns at once afterwards. It is const
// because the getters that call it are, hence the mutable fields.
void TrainSettings::read_saved() const {
  if (read_) return;
  read_ = true;
  dll_air_ = integer_setting(read_setting("dll_air"), 0, 0, 2);
  rail_setting_ = integer_setting(read_setting("rails"), 1, 0, 6);
  // Only the text "1" means on, here and for the two below; "true" or a missing entry gives off.
  limit_brake_force_ = read_setting("limit_brake_force").value_or("0") == "1";
  distributor_stability_ = read_setting("distributor_stability").value_or("0") == "1";
  service_marks_ = read_setting("f6_service_marks").value_or("0") == "1";
}

std::int32_t TrainSettings::dll_air() const {
  read_saved();
  return dll_air_;
}

std::int32_t TrainSettings::rail_setting() const {
  read_saved();
  return rail_setting_;
}

bool TrainSettings::limit_brake_force() const {
  read_saved();
  return limit_brake_force_;
}

bool TrainSettings::distributor_stability() const {
  read_saved();
  return distributor_stability_;
}

bool TrainSettings::service_marks() const {
  read_saved();
  return service_marks_;
}

void TrainSettings::set_dll_air(std::int32_t air) {
  // Must come before the assignment: a first read run later by a getter would replace the new
  // value with whatever the file gives. The other setters follow the same order.
  read_saved();
  dll_air_ = air;
  save_setting("dll_air", std::to_string(air));
}

void TrainSettings::set_rail_setting(std::int32_t setting) {
  read_saved();
  rail_setting_ = setting;
  save_setting("rails", std::to_string(setting));
}

void TrainSettings::set_limit_brake_force(bool on) {
  read_saved();
  limit_brake_force_ = on;
  // Written as the same "1" that read_saved looks for, so the choice survives to the next view.
  save_setting("limit_brake_force", on ? "1" : "0");
}

void TrainSettings::set_distributor_stability(bool on) {
  read_saved();
  distributor_stability_ = on;
  save_setting("distributor_stability", on ? "1" : "0");
}

void TrainSettings::set_service_marks(bool on) {
  read_saved();
  service_marks_ = on;
  save_setting("f6_service_marks", on ? "1" : "0");
}

}  // namespace tarvelo::viewer
