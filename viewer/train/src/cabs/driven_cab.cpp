// The driven cab of the player's train, and the way back to it from a second cab.
#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

// Prefers the first car whose engine names a train plugin, and only without one takes the first
// car with an engine. With a plain engine in car 0 and a plugin in car 2, car 2 is chosen.
std::optional<std::uint64_t> TrainModel::choose_driven_car(const Unit& unit) {
  for (std::size_t i = 0; i < unit.cars.size(); ++i) {
    const formats::WagonDefinition* definition = unit.cars[i].definition;
    if (definition && definition->engine && !definition->engine->train_plugin.empty()) return i;
  }
  for (std::size_t i = 0; i < unit.cars.size(); ++i) {
    const formats::WagonDefinition* definition = unit.cars[i].definition;
    if (definition && definition->engine) return i;
  }
  return std::nullopt;
}

// Clears the engineer and the current cabs before anything can fail, so an early return leaves no
// driven cab; kept cabs survive. A null result from CabView::create() is also passed to drive(),
// which then records no driven car.
void TrainModel::select_driven_cab(std::uint64_t car) {
  engineer.reset();
  cabs.forget(false);
  if (units.empty()) return;
  const std::optional<std::uint64_t> chosen =
      car == kAnyCar ? choose_driven_car(player_unit()) : std::optional(car);
  if (!chosen || *chosen >= player_unit().cars.size() || !route.vfs()) return;
  const Car& driven = player_unit().cars[*chosen];
  if (!driven.definition) return;
  const core::VirtualPath file = formats::trainset_file_path(driven.folder, driven.definition->name,
                                                             driven.definition->engine.has_value());
  cabs.drive(CabView::create(*route.vfs(), *driven.definition, file), static_cast<std::int64_t>(*chosen));
}

void TrainModel::view_driven_cab() {
  if (!cabs.driven()) select_driven_cab(kAnyCar);
  // Tested again because the selection above may have found no cab. view_driven() is still needed
  // after a success, as drive() leaves no car viewed.
  if (!cabs.driven() || cabs.driven_car() < 0) return;
  cabs.view_driven();
  engineer.sit(0);
}

// The second cab is destroyed, not kept. With `face` the engineer is then put at the driven cab's
// end, or seated if it has no standing places; otherwise he is reset.
void TrainModel::drop_second_cab(bool face) {
  cabs.view_driven();
  if (!face) {
    engineer.reset();
    return;
  }
  const CabView* cab = cabs.driven();
  if (!cab || cab->standing_places.empty()) {
    engineer.sit(0);
    return;
  }
  // The standing place furthest towards the cab's end, by more than half a metre each.
  bool flipped = false;
  if (!units.empty() && cabs.driven_car() >= 0 &&
      static_cast<std::uint64_t>(cabs.driven_car()) < player_unit().cars.size())
    flipped = player_unit().cars[static_cast<std::size_t>(cabs.driven_car())].flipped;
  // The two reversals cancel out: a rear-facing cab in a flipped car looks along +z again.
  const float direction = (cab->faces_rear ? -1.0f : 1.0f) * (flipped ? -1.0f : 1.0f);
  // The margin makes earlier places win near ties. For z of 1.0, 1.4 and 1.6 with direction 1, the
  // second fails against 1.5 and the third passes, so 2 is chosen.
  std::size_t best = 0;
  for (std::size_t i = 1; i < cab->standing_places.size(); ++i)
    if (cab->standing_places[i].z * direction > cab->standing_places[best].z * direction + 0.5f) best = i;
  // The standing places are chairs' when the cab has chairs; else the engineer stands at the place.
  if (best < cab->interior.chairs.size())
    engineer.stand_at(*cab, best);
  else
    engineer.stand_at_place(*cab, best);
}

void TrainModel::return_to_driven_cab(bool outside, const glm::vec3& position) {
  cabs.view_driven();
  if (!outside) {
    engineer.reset();
    return;
  }
  glm::vec3 feet = position;
  const std::optional<float> height = ground.terrain_height(*this, position);
  // Where no terrain height is found, `position` is taken as eye height: y of 11.7 puts the feet
  // at 10.
  feet.y = height ? *height : position.y - 1.7f;
  engineer.place_outside(feet);
}

}  // namespace tarvelo::viewer
