// Entering a unit (request 3) and the brake values that its DLLs initialised.

#include <tarvelo/simulation/trains/train.h>

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/legacy_world.h"

namespace tarvelo::trainplugin {
namespace {

// Entering a unit lets its DLLs set the air values the train starts with. enter() saves each car's
// six pressures, sets them to 0 and calls send_enter(), which sends the car states and keeps the
// reply in the consist. The cars then take the replied brake states, or their saved values again
// when the list does not fit the train. The order of the values in this helper matters, because
// enter() picks the main reservoir by its index, 5.
simulation::Train::DllBrakeOutputs brake_values(const simulation::TrainCar& car) {
  return {car.brake_pipe,    car.charging_pipe,   car.brake_cylinder,
          car.aux_reservoir, car.control_chamber, car.main_reservoir};
}

}  // namespace

bool LegacyConsist::send_enter(std::uint64_t unit, const simulation::Train& train, bool flag,
                               std::int32_t value) {
  Impl& c = *impl_;
  if (!c.running()) return false;
  dllhost::EnterRequest request;
  request.unit = static_cast<std::uint32_t>(unit);
  request.flag = flag;
  const simulation::Train* only[] = {&train};
  const LegacyWorld world;
  c.fill_car_states(request.cars, only, &world);
  request.value = value;
  Outputs reply;
  dllhost::ConsistValues values;
  const bool ok = c.host->request_enter(request, reply, values);
  // Taken before the status is looked at, so that a failed request's texts reach the log too.
  c.take_host_text();
  if (!ok) return false;
  // The entered unit, the brake states and the outputs change only after a successful request.
  c.entered_unit = unit;
  c.brake_states = std::move(values.brake_states);
  c.outputs->units = std::move(reply.units);
  // Needs the new units in place, since it reads them to rebuild the ran marks.
  c.note_ran();
  c.outputs->received = true;
  return true;
}

bool LegacyConsist::enter(std::uint64_t unit, simulation::Train& train, bool flag, std::int32_t value) {
  const std::size_t cars = train.cars().size();
  std::vector<simulation::Train::DllBrakeOutputs> before(cars);
  for (std::size_t i = 0; i < cars; ++i) {
    before[i] = brake_values(train.cars()[i]);
    train.apply_dll_brake_outputs(i, {0, 0, 0, 0, 0, 0});
  }
  if (!send_enter(unit, train, flag, value)) {
    for (std::size_t i = 0; i < cars; ++i) train.apply_dll_brake_outputs(i, {0, 0, 0, 0, 0, before[i][5]});
    return false;
  }
  const auto& states = impl_->brake_states;
  if (unit < states.size() && states.size() == cars) {
    for (std::size_t i = 0; i < cars; ++i) {
      const dllhost::UnitBrakeState& s = states[i];
      // A main reservoir of 0 in the reply keeps the saved pressure: with 7.5 before and 0
      // replied, the car gets 7.5.
      train.apply_dll_brake_outputs(
          i, {s.brake_pipe, s.second_brake_pipe, s.brake_cylinder, s.auxiliary_reservoir, s.working_chamber,
              s.main_reservoir > 0 ? s.main_reservoir : before[i][5]});
    }
  } else {
    // A list that does not fit the train would leave every car without air: keep what they had.
    for (std::size_t i = 0; i < cars; ++i) train.apply_dll_brake_outputs(i, before[i]);
    impl_->log +=
        "enter: " + std::to_string(states.size()) + " brake states for " + std::to_string(cars) + " cars\n";
  }
  return true;
}

}  // namespace tarvelo::trainplugin
