// The driven train's toggle keys: horn, bell, sand, pantographs and doors.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer {

namespace {

// The car whose keyboard controller works the driver's brake valve; none without keyboards.
std::optional<std::size_t> valve_car(const simulation::Train& train) {
  const auto& controllers = train.state().controllers;
  for (std::size_t i = 0; i < controllers.size(); ++i)
    if (const auto* keyboard = dynamic_cast<const simulation::KeyboardController*>(controllers[i].get());
        keyboard && keyboard->driven())
      return i;
  return std::nullopt;
}

}  // namespace

void TrainModel::handle_toggle_keys(const SceneInput& input) {
  if (units.empty() || player_unit().role != kRoleDriven || dlls.running() || plugin.present()) return;
  using A = TrainAction;
  const ActionSet<TrainAction> keys = train_actions(input);
  Unit& first = player_unit();
  // Without a driven cab the driven car need not be an engine at all: the keys' sounds go to
  // the locomotive the player drives by the keyboard, else they would never sound.
  const auto key_event = [&](std::uint32_t code, bool all_engines) {
    // Past the last car when there is none.
    const std::size_t car =
        first.train ? valve_car(*first.train).value_or(first.cars.size()) : first.cars.size();
    if ((cabs.driven() && cabs.driven_car() >= 0) || car >= first.cars.size()) {
      queue_sound_event(code, all_engines);
      return;
    }
    for (std::size_t i = 0; i < first.cars.size(); ++i) {
      const bool engine = first.cars[i].definition && first.cars[i].definition->engine;
      if (i != car && !(all_engines && engine)) continue;
      first.cars[i].pending_events.push_back(code);
      if (i == car) first.cars[i].cab_events.push_back(code);
    }
  };
  if (toggles.hold_horn(keys[A::horn])) key_event(toggles.horn() ? 8 : 9, false);
  if (keys[A::bell]) {
    toggles.turn_bell();
    key_event(toggles.bell() ? 10 : 11, false);
  }
  if (keyboard.set_sanding(keys[A::sand])) key_event(keys[A::sand] ? 4 : 5, true);
  if (keys[A::pantographs]) {
    toggles.turn_pantographs();
    windows.show_message(tr(toggles.pantographs_lowered() ? "pantographs lowered" : "pantographs raised"));
  }
  const bool in_first =
      cabs.driven_car() >= 0 && static_cast<std::uint64_t>(cabs.driven_car()) < first.cars.size();
  // Whether the driver faces the cars' rear, from the driven car and the way its cab faces.
  const bool driver_turned = in_first && (first.cars[static_cast<std::size_t>(cabs.driven_car())].flipped !=
                                          (cabs.driven() && cabs.driven()->faces_rear));
  const struct {
    bool pressed;
    std::uint8_t code;
    const char* opened;
    const char* shut;
  } sides[] = {{keys[A::right_doors], 1, "right doors open", "right doors shut"},
               {keys[A::left_doors], 2, "left doors open", "left doors shut"}};
  for (const auto& side : sides) {
    if (!side.pressed) continue;
    const double speed = first.train ? std::abs(first_car_speed(*first.train)) : 0.0;
    if (!toggles.doors_open(side.code) && speed > 0.1) {
      windows.show_message(tr("stop the train to open the doors"));
      continue;
    }
    toggles.turn_doors(side.code);
    const bool open = toggles.doors_open(side.code);
    for (Car& car : first.cars) {
      const bool backwards = in_first ? car.flipped != driver_turned : car.flipped;
      const std::uint8_t code = backwards ? 3 - side.code : side.code;
      if (std::find(car.details.door_sides.begin(), car.details.door_sides.end(), code) !=
          car.details.door_sides.end())
        car.pending_events.push_back(open ? 48 : 49);
    }
    windows.show_message(tr(open ? side.opened : side.shut));
  }
}

}  // namespace tarvelo::viewer
