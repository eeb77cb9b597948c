// Pantograph current: cable groups share their demand over the raised pantographs, wires heat
// and burn, and the substations' phases count the energy they deliver.
#include "tarvelo/simulation/electrification/electrification.h"

#include "tarvelo/simulation/trains/train.h"

#include <bit>
#include <cmath>

namespace tarvelo::simulation {
namespace {

constexpr float kBurntRecovery = 60;  // s until burnt wire carries current again
constexpr double kLoadPeriod = 2;     // s per closed load record

// Null for a car without an engine or with an engine type other than 0. The pointer leads into the
// car's type and is valid only as long as that is.
const formats::EngineDefinition* electric_engine(const TrainCar& car) {
  if (!car.type || !car.type->engine || car.type->engine->type != 0) return nullptr;
  return &*car.type->engine;
}

struct GroupCar {
  size_t car = 0;
  const formats::EngineDefinition* engine = nullptr;
  unsigned raised = 0;
  // Two uses: while the wire is burnt this counts seconds towards recovery, otherwise it is the
  // heat gathered so far.
  float heat = 0;
  bool burnt = false;
  LineSupply supply;
};

}  // namespace

// Works through the train one cable group at a time, in two passes. The first sums demand, counts
// raised pantographs and finds the highest voltage; the second shares these out, which needs the
// complete sums. The result is the supply of the group with the highest voltage.
GroupSupply Electrification::collect_current(Train& train, std::span<const uint8_t> raised_masks, double dt) {
  const auto cars = train.cars();
  const std::vector<TrackTraveller> places = train.car_locations();
  std::vector<bool> handled(cars.size());
  GroupSupply result;
  const float fdt = static_cast<float>(dt);
  for (size_t first = 0; first < cars.size(); ++first) {
    // Each group starts at its first electric car. Cars without an electric engine may pass the
    // cable on within a group but cannot start one.
    if (handled[first] || !electric_engine(cars[first])) continue;
    // The group runs on while a car's rear cable meets the next car's front cable.
    size_t last = first;
    while (last + 1 < cars.size() && (cars[last].cable_flags & car_flags::kBusRear) &&
           (cars[last + 1].cable_flags & car_flags::kBusFront))
      ++last;
    std::vector<GroupCar> group;
    double demand = 0;
    unsigned pantographs = 0;
    float volts = 0, frequency = 0;
    for (size_t i = first; i <= last; ++i) {
      const formats::EngineDefinition* engine = electric_engine(cars[i]);
      if (!engine) continue;
      handled[i] = true;
      GroupCar g{i, engine, 0, cars[i].wire_heat, cars[i].wire_burnt != 0, {}};
      const auto& [a, b] = engine->line_current_velocity_increase;
      if (g.burnt) {
        g.heat += fdt;
        // Cooled down: the timer starts the wire's heat afresh.
        if (g.heat > kBurntRecovery) g.burnt = false, g.heat = 0;
      } else if (engine->max_line_current > 0 && engine->line_current_burn_time > 0) {
        // Cooling grows with speed, and runs even while burning is switched off.
        g.heat = std::max(0.0f, g.heat - (a + b * std::fabs(cars[i].speed)) * fdt);
      }
      // A burnt car's demand stays in the sum, so the group's other pantographs carry it.
      demand += cars[i].power;
      const unsigned mask = i < raised_masks.size() ? raised_masks[i] : 0;
      if (!g.burnt && mask != 0) {
        g.raised = static_cast<unsigned>(std::popcount(mask));
        if (i < places.size()) {
          const TrackTraveller& at = places[i];
          g.supply = supply_at(at.node, at.offset, at.pose(), engine);
        }
        pantographs += g.raised;
        if (g.supply.voltage > volts) volts = g.supply.voltage;
        if (g.supply.voltage > 0) frequency = g.supply.frequency;
      }
      group.push_back(g);
    }
    if (volts > result.voltage) result = {volts, frequency};
    for (GroupCar& g : group) {
      train.set_line_supply(g.car, volts, volts);
      const unsigned n = g.burnt ? 0 : g.raised;
      // Each raised pantograph takes an equal share. A demand of 3,000,000 at 3000 volts is 1000
      // in all; a car with 2 of 4 raised pantographs gets 500, or 250 for each.
      const double current = n > 0 && volts > 0 ? n * (demand / volts) / pantographs : 0.0;
      bool burns_now = false;
      float per_pantograph = 0;
      if (burning && current != 0) {
        per_pantograph = static_cast<float>(std::fabs(current) / n);
        const float limit = g.engine->max_line_current;
        const float budget = limit * g.engine->line_current_burn_time;
        if (budget > 0 && g.supply.wire_rating > 0) {
          // Heat rises by the load relative to the wire's rating. With limit 2 and burn time 5 the
          // budget is 10; 1200 on a wire rated 600 adds 2 per second and burns it after 5 seconds,
          // cooling aside.
          g.heat += per_pantograph / g.supply.wire_rating * fdt;
          burns_now = g.heat >= budget;
        } else if (budget <= 0) {
          // Without a burn time the limit is compared directly with the current, and the wire
          // burns at once.
          burns_now = limit > 0 && per_pantograph > limit;
        }
      }
      if (burns_now) {
        burns.push_back({train.id(), g.car, per_pantograph});
        // Heat goes back to 0 because it now serves as the recovery timer.
        train.set_pantograph_state(g.car, 0, 0, true);
      } else {
        train.set_pantograph_state(g.car, g.burnt ? 0.0f : static_cast<float>(current), g.heat, g.burnt);
      }
      // Energy is booked only where a section and a source are known, since they lead to the
      // substation and phase that pay for it.
      if (n == 0 || pantographs == 0 || g.supply.section < 0 || g.supply.source < 0) continue;
      const auto& source = data.electrodb.sections[static_cast<size_t>(g.supply.section)]
                               .sources[static_cast<size_t>(g.supply.source)];
      if (const auto st = substation_states.find(source.substation);
          st != substation_states.end() && st->second.off)
        continue;
      SubstationLoad& load = loads[{source.substation, source.phase}];
      load.substation = source.substation;
      load.phase = source.phase;
      // Power times seconds, split by pantographs like the current. Cars under different sections
      // add to one load if substation and phase agree.
      load.energy += n * demand / pantographs * dt;
    }
  }
  return result;
}

// Closes the load records; no wire state is touched here. The true length is used for the mean, so
// a step that overshoots does no harm: 6,300,000 over 2.1 seconds gives 3,000,000. An idle period
// is not logged but still sets the power to 0.
void Electrification::age_wires(double dt) {
  for (auto& [key, load] : loads) {
    load.seconds += dt;
    if (load.seconds < kLoadPeriod) continue;
    if (load.energy != 0) power_log.push_back({load.substation, load.phase, load.energy, load.seconds});
    load.power = load.energy / load.seconds;
    load.energy = 0;
    load.seconds = 0;
  }
}

}  // namespace tarvelo::simulation
