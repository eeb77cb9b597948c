// One chosen item of the car menu carried out on its train, and the cargo information.
#include <algorithm>

#include "menu_actions.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

void queue_car_events(TrainModel::Unit& unit, std::uint64_t car, std::initializer_list<std::uint32_t> codes) {
  // The view's list may be shorter than the train's; a car without an entry there gets no events.
  if (car < unit.cars.size())
    unit.cars[car].append_events(std::span<const std::uint32_t>(codes.begin(), codes.size()));
}

// Finds the train by id again, as its place among the units is not fixed. The type is checked here
// because the bogie actions and the cargo text read it without asking.
void TrainModel::apply_car_menu_action(const CarPart& part, std::int32_t action) {
  const auto unit = std::find_if(units.begin(), units.end(),
                                 [&](const Unit& u) { return u.train && u.train->id() == part.train; });
  if (unit == units.end() || part.car >= unit->train->cars().size() || !unit->train->cars()[part.car].type)
    return;
  const std::size_t index = static_cast<std::size_t>(unit - units.begin());
  // Must come before any look at the number: the two menus share numbers, so 1 removes a drag at a
  // bogie but uncouples at a joint.
  if (part.kind == CarPart::kCoupling)
    apply_coupling_action(*this, index, part, action);
  else
    apply_bogie_action(*this, index, part, action);
}

void show_cargo(TrainModel& view, std::size_t u, const CarPart& part) {
  TrainModel::Unit& unit = view.units[u];
  if (part.car >= unit.cars.size()) return;
  const ViewCar& car = unit.cars[part.car];
  const formats::WagonDefinition& definition = *unit.train->cars()[part.car].type;
  // Names and cargo types are the content's: always arguments, never formats.
  std::string text = trf("Car %zu (%s):", static_cast<std::size_t>(part.car + 1), definition.name.c_str());
  for (const formats::FreightAnimation& load : car.freight_loads) {
    // Skips what has neither mass nor a type, the exact opposite of the test by which the menu
    // offers this item.
    if (!(load.mass > 0) && load.cargo_type.empty()) continue;
    const char* name = load.cargo_type.empty() ? tr("cargo") : load.cargo_type.c_str();
    text += "\n";
    // Masses are divided by 1000 for tonnes, so 24500 reads 24.5 t. The volume is left out unless
    // positive.
    if (load.volume > 0)
      text += trf("%s: %.1f t, %.1f m3", name, double{load.mass} / 1000, double{load.volume});
    else
      text += trf("%s: %.1f t", name, double{load.mass} / 1000);
  }
  // Taken from the car's definition, not added up from the lines above.
  text += "\n" + trf("Total: %.1f t", double{definition.mass} / 1000);
  view.car_menu.show_cargo(std::move(text));
}

}  // namespace tarvelo::viewer
