// The trains as the track control panel lists them, and the train view's share of the statistics
// line.
#include "core/train_model.h"
#include "tarvelo/core/printf_text.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"

namespace tarvelo::viewer {
namespace {}  // namespace

// Gathers per-train figures for display: train_summaries fills one row for each unit that has a
// train, and status_line joins the state of lights, engines, substations, DLLs, cab screens, next
// rooms and sounds into one text. Both only read the model, and status_line also covers units
// without a train.
std::vector<TrainSummary> TrainModel::train_summaries() const {
  std::vector<TrainSummary> out;
  for (const Unit& unit : units) {
    if (!unit.train) continue;
    const simulation::Train& train = *unit.train;
    TrainSummary s;
    s.id = train.id();
    s.name = unit.name;
    s.role = unit.role;
    s.speed = first_car_speed(train);
    s.placed = train.network() != nullptr;
    s.cars = unit.cars.size();
    s.length = train.length();
    // -1 marks a train without a traffic driver.
    s.driver_value = unit.traffic_driver ? unit.traffic_driver->throttle() : -1.0f;
    s.marked = train.any_derailed();
    s.awake = !train.asleep();
    out.push_back(std::move(s));
  }
  return out;
}

std::string TrainModel::status_line() const {
  std::string line = lights.counts_text();
  line += plugin.status();
  for (const Unit& unit : units) {
    std::size_t lit = 0;
    for (const Car& car : unit.cars)
      for (const simulation::Ramp& light : car.light_states) lit += light.level > 0.0f ? 1 : 0;
    line += core::printf_text("; %s (%s, %zu cars): lights %zu", unit.name.c_str(),
                              train_role_word(unit.role), unit.cars.size(), lit);
    // A unit without a train gives 0, so the loop below never touches a missing train; otherwise
    // the shorter of the two car lists bounds the shared index.
    const std::size_t cars = unit.train ? std::min(unit.cars.size(), unit.train->cars().size()) : 0;
    for (std::size_t i = 0; i < cars; ++i) {
      // Only cars with an engine are listed, but the number shown is the place in the whole train,
      // counted from 1.
      if (!unit.cars[i].definition || !unit.cars[i].definition->engine) continue;
      const simulation::TrainCar& car = unit.train->cars()[i];
      line += core::printf_text(", car %zu panto 0x%X line %.0f V %.0f A heat %.0f%s cables 0x%X%s", i + 1,
                                static_cast<unsigned>(unit.cars[i].pantograph_bits), car.line_voltage,
                                car.pantograph_current, car.wire_heat, car.wire_burnt ? " BURNT" : "",
                                static_cast<unsigned>(car.cable_flags), car.sanding ? " sanding" : "");
    }
  }
  if (electrification)
    for (const auto& [key, load] : electrification->substation_list())
      line += core::printf_text("; substation %u phase %u %.2f MW", load.substation, load.phase,
                                load.power / 1e6);
  line += dlls.status(*this);
  line += cab_screen_status();
  line += next_rooms_status();
  line += sounds.listener_status();
  return line;
}

}  // namespace tarvelo::viewer
