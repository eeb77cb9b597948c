// The contact wire's step: every train hands the wire its raised pantographs, the player's
// train keeps what it finds there, and a burnt wire is told.
#include <vector>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

constexpr double kStep = 0.05;  // seconds, the simulation's own step
constexpr std::uint8_t kEngineElectric = 0;

bool electric_locomotive(const formats::WagonDefinition* definition) {
  return definition && definition->engine && definition->engine->type == kEngineElectric;
}

}  // namespace

// Runs once per simulation step: the wires age first, then each train on a network collects its
// current, and the burns are told last, when all trains have had their turn.
void TrainModel::update_contact_wire() {
  if (!electrification) return;
  electrification->age_wires(kStep);
  std::vector<std::uint8_t> raised;
  for (std::size_t u = 0; u < units.size(); ++u) {
    Unit& unit = units[u];
    if (!unit.train || !unit.train->network()) continue;
    // Refilled with zeros for each train, so nothing carries over from the one before and cars
    // other than electric locomotives count as having no pantograph raised.
    raised.assign(unit.train->cars().size(), 0);
    bool electric = false;
    for (std::size_t c = 0; c < unit.cars.size() && c < raised.size(); ++c) {
      if (!electric_locomotive(unit.cars[c].definition)) continue;
      raised[c] = raised_pantographs(u, c);
      electric = true;
    }
    const simulation::GroupSupply supply = electrification->collect_current(*unit.train, raised, kStep);
    // Only the first unit feeds the line supply. If it has no train or network, the loop has
    // already skipped it and the supply keeps its last values.
    if (u == 0) {
      line_supply.take(supply.voltage, supply.frequency, electric);
    }
  }

  const std::vector<simulation::WireBurn> burns = std::move(electrification->burns);
  // A moved-from vector has no promised content, so it is cleared explicitly; a burn left in it
  // would be told again on the next step.
  electrification->burns.clear();
  for (const simulation::WireBurn& burn : burns) {
    // Only a burn by the player's train names the car, counted from 1: index 0 is told as car 1.
    const bool players = !units.empty() && player_unit().train && player_unit().train->id() == burn.train;
    windows.show_message(players
                             ? trf("car %zu burnt the contact wire (%.0f A at a pantograph)",
                                   static_cast<std::size_t>(burn.car + 1), static_cast<double>(burn.current))
                             : trf("a train burnt the contact wire (%.0f A at a pantograph)",
                                   static_cast<double>(burn.current)));
  }
}

}  // namespace tarvelo::viewer
