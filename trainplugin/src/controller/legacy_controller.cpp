// The controller of a DLL-driven car: the unit's DLL outputs as the car's controller outputs, and
// the simulator's air brake following the DLL in the air modes.

#include "tarvelo/trainplugin/legacy_controller.h"

#include <algorithm>
#include <cmath>

#include <tarvelo/core/finite.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/brakes/driver_brake_valve.h>
#include <tarvelo/simulation/trains/keyboard_controller.h>
#include <tarvelo/simulation/trains/locomotive_controller.h>

#include "../consist/legacy_consist_impl.h"

namespace tarvelo::trainplugin {
namespace {

// The independent brake cylinder's pressure the safety brake asks for, kgf/cm2 (the keyboard's most).
constexpr float kSafetyIndependent = 4.0f;

// A DLL's non-finite value counts as the field's default.
using core::finite_or;

// Drives one car from its unit's DLL outputs. Each update takes one of three ways: the safety
// brake once the DLL has been switched off, neutral outputs while there is no usable reply, or the
// DLL's values copied field by field. After copying, air_modes() adds the equalising pressure and
// emergency if the air setting's mode is not 0 and the car's air is scripted. The outputs are held
// weakly, so a controller may outlive its consist.
class LegacyController final : public simulation::LocomotiveController {
 public:
  LegacyController(std::weak_ptr<const LegacyConsist::Outputs> outputs, std::uint64_t unit,
                   std::shared_ptr<const DllAirSetting> air, CabBrakeTables tables)
      : outputs_(std::move(outputs)), unit_(unit), air_(std::move(air)), tables_(std::move(tables)) {}

  void update(float dt, const simulation::LocomotiveInputs& in, simulation::ControllerOutputs& out) override {
    // The lock keeps the outputs alive for the whole update, as the references taken below point
    // into them.
    const std::shared_ptr<const LegacyConsist::Outputs> shared = outputs_.lock();
    // Only a unit that has run can trip the safety brake; one whose DLL was never ready stays
    // neutral. Nothing clears the flag again, so a later good reply does not give the DLL back its
    // control.
    if (shared && unit_ < shared->units.size() && unit_ < shared->ran.size() && shared->ran[unit_] &&
        (shared->stopped || shared->units[unit_].dll_off))
      switched_off_ = true;
    if (switched_off_) {
      safety_brake(dt, in, out);
      return;
    }
    // Also the way after a failed frame with the host still alive: the car is neutral for that
    // step and follows the DLL again at the next reply.
    if (!shared || !shared->received || unit_ >= shared->units.size() || !shared->units[unit_].dll_ready) {
      out = {};
      return;
    }
    const dllhost::UnitOutput& unit = shared->units[unit_];
    const dllhost::UnitOutputBlock& b = unit.block;
    const simulation::ControllerOutputs defaults;
    out.force = finite_or(b.force, defaults.force);
    out.dynamic_brake = finite_or(b.counter_step, defaults.dynamic_brake);
    out.pipe_flow = finite_or(b.pipe_rate, defaults.pipe_flow);
    out.independent_target = finite_or(b.independent_target, defaults.independent_target);
    out.compressor_rate = finite_or(b.reservoir_rate, defaults.compressor_rate);
    out.reserved = finite_or(b.extra_value, defaults.reserved);
    out.ep_target = finite_or(b.shared_value, defaults.ep_target);
    out.hand_brake_percent = finite_or(b.percent_value, defaults.hand_brake_percent);
    out.hand_brake_absolute = true;
    // The low byte comes first: flags of 0x0201 become {1, 2}.
    out.valve_flags = {static_cast<std::uint8_t>(b.flags & 0xFF), static_cast<std::uint8_t>(b.flags >> 8)};
    out.release_brake = (b.release & 1) != 0;
    out.release_independent = (b.release & 2) != 0;
    out.sanding = b.sanding != 0;
    out.power = finite_or(b.power, defaults.power);

    if (!air_ || air_->mode == 0 || !in.scripted_air) {
      // Forgets the air state, so that on coming back the valve starts from the pressures of that
      // moment and no rate is worked out from an old sample.
      valve_ready_ = false;
      have_last_ = false;
      return;
    }
    air_modes(dt, in, unit, out);
  }

  // A unit whose DLL is off runs the simulator's brakes, which its safety brake then works.
  bool controls_brakes() const override { return !switched_off_ && (!air_ || air_->mode == 0); }

 private:
  // What a locomotive's safety device does when its control fails: no traction, and the train's
  // brake valve in its emergency position for good.
  void safety_brake(float dt, const simulation::LocomotiveInputs& in, simulation::ControllerOutputs& out) {
    // Clears force, dynamic braking and everything else the DLL asked for last; only what is set
    // below remains.
    out = {};
    out.compressor_rate = simulation::compressor_governor(compressor_on_, in);
    // The fourth value is the charging pressure, fixed at 5 because the cab's controls are not
    // read here.
    const simulation::DriverValveInputs valve_in{
        in.brake_pipe, in.main_reservoir, in.brake_cylinder, 5.0f, in.scripted_air, false, false};
    simulation::DriverValveOutput valve_out;
    // Uses a valve state of its own, carried from step to step, so the valve of the air modes has
    // no influence on it.
    simulation::driver_brake_valve_step(valve_out, safety_valve_,
                                        static_cast<std::uint8_t>(simulation::DriverValvePosition::emergency),
                                        valve_in, dt);
    out.pipe_flow = valve_out.rate;
    out.equalising = valve_out.equalising;
    out.valve_flags = {static_cast<std::uint8_t>(valve_out.flags & 0xFF),
                       static_cast<std::uint8_t>(valve_out.flags >> 8)};
    out.emergency = true;
    // The engine's own brake from its main reservoir holds it also where the pipe was never charged.
    out.independent_target = kSafetyIndependent;
  }

  // Works out emergency and equalising pressure for a car with scripted air. A unit without its
  // own valve gets only the emergency test; in mode 2 the simulator's valve follows the cab's
  // controls, and otherwise the DLL's equalising pressure is passed on.
  void air_modes(float dt, const simulation::LocomotiveInputs& in, const dllhost::UnitOutput& unit,
                 simulation::ControllerOutputs& out) {
    const dllhost::UnitOutputBlock& b = unit.block;
    out.compressor_rate = simulation::compressor_governor(compressor_on_, in);
    const float er = finite_or(b.equalising_pressure, 0);
    // A fall from 5.0 to 4.9 in 0.1 s is a rate of -1. The first step has no earlier sample and a
    // dt of 0 cannot be divided by, so both count as 0.
    const float er_rate = have_last_ && dt > 0 ? (er - last_reservoir_) / dt : 0.0f;
    last_reservoir_ = er;
    have_last_ = true;
    const float pipe_rate = finite_or(b.pipe_rate, 0);
    const bool own_valve = (unit.loco_flags & 1) != 0;
    const bool low = own_valve && er < 0.5f;
    // The DLL vents the pipe faster than its own reservoir explains.
    const bool dll_emergency =
        pipe_rate <= -0.6f &&
        (pipe_rate < -(std::max(0.0f, in.brake_pipe - er) + 0.3f) || er_rate < -0.6f || low);
    // With 5.0 in the pipe and 4.5 in the reservoir the limit is -(0.5 + 0.3) = -0.8: a pipe rate
    // of -0.9 is an emergency, while -0.7 needs a fast falling or nearly empty reservoir as well.
    out.emergency = dll_emergency;
    if (!own_valve) return;

    const formats::EngineDefinition* engine = in.wagon && in.wagon->engine ? &*in.wagon->engine : nullptr;
    // Without an engine the id is -1, which the next test sends to the DLL's own pressure.
    const std::int32_t valve_id = engine ? engine->br_395id1 : -1;
    if (air_->mode != 2 || valve_id < 0 || static_cast<std::size_t>(valve_id) >= unit.controls.size()) {
      // A pressure of 0.5 or less is not passed on, and out.equalising stays as it was.
      if (er > 0.5f) out.equalising = er;
      return;
    }
    // The previous reading goes in along with the controls, and the result is kept for the next
    // step.
    reading_ = tables_.read(*engine, unit.controls, reading_);
    if (reading_.valve_position < 0) reading_.valve_position = 1;  // the train position
    // The cab's reducer comes first, then the engine's charging pressure, then 5.
    const float charging = reading_.reducer_pressure > 0 ? reading_.reducer_pressure
                           : engine->br_zarpress > 0     ? engine->br_zarpress
                                                         : 5.0f;
    // The first step takes over the pressure already there, so the valve does not start with a
    // jump: with an empty DLL reservoir, charging 5 and a pipe at 3.2, it starts at 3.2.
    if (!valve_ready_) {
      valve_.equalising = er > 0.5f ? er : std::min(charging, in.brake_pipe);
      valve_ready_ = true;
    }
    const simulation::DriverValveInputs valve_in{
        in.brake_pipe, in.main_reservoir, in.brake_cylinder, charging, true, (b.flags & 2) != 0, true};
    simulation::DriverValveOutput valve_out;
    // The valve is stepped even if its result is not used below, so its state is current when it
    // takes over again.
    simulation::driver_brake_valve_step(valve_out, valve_, static_cast<std::uint8_t>(reading_.valve_position),
                                        valve_in, dt);
    if (reading_.combined_mode != 1 && !reading_.valve_367_off) {
      out.equalising = valve_.equalising;
      if (valve_out.emergency) {
        out.emergency = true;
        // Returns so that the last assignment does not overwrite the valve's emergency.
        return;
      }
    }
    // Reached when the valve is out of use or shows no emergency; the combined mode or the DLL's
    // venting can still ask for one.
    out.emergency = reading_.combined_mode == 2 || dll_emergency;
  }

  std::weak_ptr<const LegacyConsist::Outputs> outputs_;
  std::uint64_t unit_;
  std::shared_ptr<const DllAirSetting> air_;
  CabBrakeTables tables_;
  CabBrakeReading reading_;
  // The 5.0 is only a placeholder, as the first step in mode 2 sets the pressure before the valve
  // is used.
  simulation::DriverValveState valve_{5.0f, 0};
  bool valve_ready_ = false;
  // Shared by the safety brake and the air modes, so the compressor's state carries over when the
  // DLL is switched off.
  bool compressor_on_ = false;
  float last_reservoir_ = 0;
  bool have_last_ = false;
  bool switched_off_ = false;
  simulation::DriverValveState safety_valve_;
};

}  // namespace

std::unique_ptr<simulation::LocomotiveController> make_legacy_controller(
    std::weak_ptr<const LegacyConsist::Outputs> outputs, std::uint64_t unit,
    std::shared_ptr<const DllAirSetting> air, CabBrakeTables tables) {
  return std::make_unique<LegacyController>(std::move(outputs), unit, std::move(air), std::move(tables));
}

// The unit index is fixed here, so controllers have to be made anew after a layout change. A pair
// outside the groups still gets a controller, whose index fits no output and which therefore stays
// neutral.
std::unique_ptr<simulation::LocomotiveController> LegacyConsist::make_controller(std::uint64_t g,
                                                                                 std::uint64_t j) const {
  const Impl& c = *impl_;
  const std::uint64_t u = c.resolve(g, j);
  CabBrakeTables tables;
  // Without an engine the tables stay empty; air_modes() does not read them in that case.
  if (u < c.units.size() && u < c.cab_interiors.size() && c.units[u].wagon && c.units[u].wagon->engine)
    tables = make_cab_brake_tables(*c.units[u].wagon->engine, c.cab_interiors[u]);
  return make_legacy_controller(c.outputs, u, c.air, std::move(tables));
}

std::unique_ptr<simulation::LocomotiveController> LegacyConsist::make_first_group_controller(
    std::uint64_t j) const {
  return make_controller(0, j);
}

}  // namespace tarvelo::trainplugin
