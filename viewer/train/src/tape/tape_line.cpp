// One line of the speed-recorder tape, filled from the view's state of the recorded car.
#include <cmath>
#include <ctime>

#include "core/train_model.h"
#include "tape/train_tape.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

constexpr double kLimitReach = 3000.0;  // m ahead for the limit in force
// Stands in the record when the model has no speed limits, and is also handed to in_force as its
// fallback.
constexpr float kNoLimits = 100.0f;
// This bit must be set in loco_flags before the values of the DLL's block are used.
constexpr std::uint32_t kDllOutputValid = 0x20;

// The engine's kind: 3 electric, 2 diesel, else 0 (also for a car that is no engine).
std::uint8_t engine_code(const formats::WagonDefinition* definition) {
  if (!definition || !definition->engine) return 0;
  return definition->engine->type == 0 ? 3 : definition->engine->type == 1 ? 2 : 0;
}

}  // namespace

// Fills the record in sections, each of which depends on its source being there; what has no
// source keeps the record's default. A wrong index or a Unit without a train gives an untouched
// record. The call is not free of side effects: it updates signal_distance_ for later lines.
simulation::TrainLogRecord TrainTape::line(TrainModel& model, std::size_t unit, std::size_t car) {
  simulation::TrainLogRecord r;
  if (unit >= model.units.size() || car >= model.units[unit].cars.size() || !model.units[unit].train)
    return r;
  const ViewUnit& u = model.units[unit];
  const simulation::Train& train = *u.train;
  const ViewCar& view_car = u.cars[car];
  r.time = static_cast<std::int32_t>(std::floor(model.day.time_of_day()));
  r.engine_code = engine_code(view_car.definition);
  r.season = model.day.season();
  r.weather = model.day.weather();
  r.pantographs = model.raised_pantographs(unit, car);
  r.mass = train.total_mass();
  r.cars = static_cast<std::int32_t>(u.cars.size());
  // A cold engine is hauled as a wagon and does not count as a locomotive.
  for (const ViewCar& c : u.cars) r.locomotives += c.definition && c.definition->engine && !c.cold ? 1 : 0;
  r.length = train.length();

  const std::tm clock = local_now();
  r.clock_hour = static_cast<std::uint16_t>(clock.tm_hour);
  r.clock_minute = static_cast<std::uint16_t>(clock.tm_min);
  r.clock_second = static_cast<std::uint16_t>(clock.tm_sec);

  // The last known distance goes in first and is replaced only by a valid signal. After a signal
  // at 350 m, a line with none ahead still carries 350, but its signal code stays at the default
  // because the aspect is not remembered.
  r.signal_distance = signal_distance_;
  if (model.route.signals()) {
    const simulation::NextSignal next = model.route.signals()->train_state(train);
    if (next.valid) {
      r.signal_code = next.aspect;
      r.signal_distance = static_cast<float>(next.distance);
      signal_distance_ = r.signal_distance;
    }
  }

  // The simulation's cars, the view's cars and the poses are separate lists, so the index is
  // checked against each before use.
  const bool has_sim_car = car < train.cars().size();
  if (has_sim_car) {
    const simulation::TrainCar& c = train.cars()[car];
    r.speed = c.speed;
    r.brake_pipe = c.brake_pipe;
    r.independent_cylinder = c.independent_cylinder;
    r.brake_cylinder = c.brake_cylinder;
    r.sand = c.sanding ? 1.0f : 0.0f;
  }
  if (car < u.current_positions.size()) {
    const simulation::WorldPose& pose = u.current_positions[car][0];
    r.tile_x = pose.tile_x;
    r.tile_z = pose.tile_z;
    r.x = static_cast<float>(pose.x);
    r.y = static_cast<float>(pose.y);
    r.z = static_cast<float>(pose.z);
  }

  // A DLL with valid output takes precedence over the keyboard handles, which serve only for the
  // car the player drives in Unit 0. For other cars these fields keep what they had.
  const dllhost::UnitOutput* dll = model.dll_car_flag(unit, car) ? model.dll_car_output(unit, car) : nullptr;
  if (dll && (dll->loco_flags & kDllOutputValid)) {
    // The host's record carries no controller position: it stays 0.
    r.sand = static_cast<float>(dll->block.sanding);
    r.ep_brake = (dll->block.flags & 0x2) != 0;
    const std::optional<float> er = model.car_equalising_pressure(u, car);
    // The model's own equalising pressure is preferred, and the value in the DLL's block is used
    // only when there is none.
    r.equalising_reservoir = er ? *er : dll->block.equalising_pressure;
    // Only an engine of code 3 reports consumption, scaled by a thousandth: a power of 2500 is
    // written as 2.5.
    r.consumption = r.engine_code == 3 ? dll->block.power * 0.001f : 0.0f;
  } else if (unit == 0 && model.keyboard.handles() &&
             static_cast<std::int64_t>(car) == model.driven_car_index()) {
    r.throttle = static_cast<std::int32_t>(model.keyboard.handles()->notch);
    r.ep_brake = model.keyboard.handles()->ep_brake;
    r.equalising_reservoir = model.keyboard.handles()->equalising;
  }

  // Set before the test, so the field has a value even without speed limits.
  r.limit = kNoLimits;
  if (model.speed_limits) {
    const auto category = static_cast<simulation::TrainCategory>(model.limit_category(u));
    r.limit =
        model.speed_limits->in_force(model.speed_limits->evaluate(train, category, kLimitReach), kNoLimits);
    // The kilometre is written only where the track gives an ordinate; otherwise it keeps its
    // default.
    if (const std::optional<double> km = model.speed_limits->ordinate(train))
      r.kilometre = static_cast<float>(*km);
  }
  return r;
}

}  // namespace tarvelo::viewer
