// The raw car states that the host mirrors into the DLLs' LOCO objects.

#include <algorithm>

#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/trains/train.h>

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/legacy_world.h"

namespace tarvelo::trainplugin {
namespace {

constexpr std::uint8_t ELECTRIC = 0;  // the engine type byte

void fill_car(dllhost::CarState& r, const simulation::TrainCar& car, const LegacyWorld* world) {
  const formats::WagonDefinition* wagon = car.type;
  // Bit 0 is the orientation, the end flags start at bit 8, the cables take bits 16 to 19 and the
  // chocks bits 24 and 25. A flipped car with end flags 2, cables 5 and chocks 1 gives 0x01050201.
  // The masks keep cable and chock bits out of their neighbours.
  r.packed = std::uint32_t{car.flipped ? 1u : 0u} | std::uint32_t{car.end_flags} << 8 |
             std::uint32_t(car.cable_flags & 0x0F) << 16 | std::uint32_t(car.chocks & 0x03) << 24;
  r.end_valves = car.valve_flags;
  r.mass = wagon ? wagon->mass : 0.0f;
  r.speed = car.speed;
  r.acceleration = car.acceleration;
  r.resistance_force = car.resistance;
  r.gradient_force = car.grade_force;
  r.position = car.position;
  r.brake_force = car.brake_force;
  r.brake_cylinder = car.brake_cylinder;
  r.independent_cylinder = car.independent_cylinder;
  r.auxiliary_reservoir = car.aux_reservoir;
  r.working_chamber = car.control_chamber;
  r.brake_pipe = car.brake_pipe;
  r.second_brake_pipe = car.charging_pipe;
  r.handbrake = car.hand_brake;
  r.main_reservoir = car.main_reservoir;
  if (!wagon || !wagon->engine || wagon->engine->type != ELECTRIC) return;
  // Only a negative supply falls back to the world. A supply of 0 is a real reading and stays 0,
  // even when the world offers 3000 V.
  if (car.line_supply >= 0) {
    // The simulation keeps no frequency per car: direct current.
    r.line_voltage = car.line_supply;
    r.pantograph_current = car.pantograph_current;
    r.current_cut_off = car.wire_burnt ? 1 : 0;
  } else if (world) {
    r.line_voltage = world->supply_voltage;
    r.line_frequency = world->supply_frequency;
  }
}

}  // namespace

void LegacyConsist::Impl::fill_car_states(std::vector<dllhost::CarState>& out,
                                          std::span<const simulation::Train* const> trains,
                                          const LegacyWorld* world) const {
  // The last offset is the unit total. Resetting every entry clears old values from a reused
  // vector and gives zeros to whatever the loop skips.
  out.assign(group_offsets.back(), dllhost::CarState{});
  for (std::size_t g = 0; g < trains.size() && g + 1 < group_offsets.size(); ++g) {
    if (!trains[g]) continue;
    const auto cars = trains[g]->cars();
    // Group and train may differ in length: with offsets {0, 3, 5} and a first train of two cars,
    // entries 0 and 1 are filled and entry 2 stays zero. Surplus cars are left out, so they can't
    // spill into the next group.
    const std::size_t n = std::min<std::size_t>(group_offsets[g + 1] - group_offsets[g], cars.size());
    for (std::size_t j = 0; j < n; ++j) fill_car(out[group_offsets[g] + j], cars[j], world);
  }
}

std::vector<dllhost::CarState> LegacyConsist::fill_car_states(
    std::span<const simulation::Train* const> trains, const LegacyWorld* world) const {
  std::vector<dllhost::CarState> out;
  impl_->fill_car_states(out, trains, world);
  return out;
}

}  // namespace tarvelo::trainplugin
