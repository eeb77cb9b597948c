// The car menu's frame: it closes when its car is gone or left behind, and carries out the item
// chosen since the last frame; and the report of its state.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <glm/geometric.hpp>

#include "car_menu_parts.h"
#include "core/train_model.h"
#include "menu/train_car_menu.h"

namespace tarvelo::viewer {
namespace {

constexpr float kMenuReach = 5.0f;  // beyond half the car's length

// Shows the car one-based, so index 0 reads as car 1. A line longer than the buffer is cut, not
// overrun.
std::string car_line(std::size_t index, const simulation::TrainCar& car) {
  char text[200];
  std::snprintf(
      text, sizeof text,
      "; car %zu ends 0x%02X open 0x%X chocks 0x%X valves 0x%02X handbrake %.2f pipe %.2f cylinder %.2f",
      index + 1, unsigned{car.end_flags}, unsigned{car.coupling_flags}, unsigned{car.chocks},
      unsigned{car.valve_flags}, double{car.hand_brake}, double{car.brake_pipe}, double{car.brake_cylinder});
  return text;
}

}  // namespace

void TrainCarMenu::pass(TrainModel& model, const glm::vec3& eye) {
  if (!target_) return;
  // A copy, because the stored target is reset before the action that still needs it.
  const CarPart target = *target_;
  const ViewUnit* unit = model.unit_of(target.train);
  // The simulation's cars and the view's are separate lists, so the index must fit both before the
  // pose is asked for.
  if (!unit || target.car >= unit->train->cars().size() || target.car >= unit->cars.size()) return close();

  const simulation::TrainCar& car = unit->train->cars()[target.car];
  const CarPose pose = model.car_pose(*unit, target.car, false);
  const float length = car.type ? car.type->length : 20.0f;
  // Measured from the car's origin. A 20 m car, also the length assumed without a type, lets the
  // menu stay up to 10 + 5 = 15 m away. An invalid pose does not count as far.
  const bool far = pose.valid && glm::distance(eye, glm::vec3(pose.model[3])) > length / 2 + kMenuReach;
  const bool in_cab = model.engineer.in_cab();
  // A menu opened from a window outlasts both tests; otherwise distance or the view from inside
  // the cab closes it.
  if (!target.from_window && (far || (in_cab && model.car_views.current() == 0))) return close();

  if (!chosen_) return;
  // Taking the choice out as it is read keeps it from being carried out again next frame.
  const std::int32_t action = *std::exchange(chosen_, std::nullopt);
  const std::vector<CarMenuItem> items = model.car_menu_actions(target);
  // The items are worked out afresh, since the cars may have changed after the player chose. A
  // choice no longer offered is dropped and the menu stays open.
  if (std::none_of(items.begin(), items.end(), [action](const CarMenuItem& i) { return i.action == action; }))
    return;
  // Reset first, so whatever the action does to the menu comes after the closing and is not undone
  // by it.
  target_.reset();
  model.apply_car_menu_action(target, action);
}

// Falls back on the last target once the menu is closed, so the effect of an action can still be
// read from the cars' state.
std::string TrainCarMenu::report(const TrainModel& model) const {
  if (!last_target_) return "no car menu";
  const bool menu_open = target_.has_value();
  const CarPart& part = menu_open ? *target_ : *last_target_;
  std::string text = part.kind == CarPart::kCoupling ? "coupling" : "bogie";
  text += " of car " + std::to_string(part.car + 1) + (part.end == CarPart::kFront ? " (front)" : " (rear)");
  text += menu_open ? ", open:" : ", closed";
  if (menu_open)
    for (const CarMenuItem& item : model.car_menu_actions(part))
      text += " [" + std::to_string(item.action) + " " + item.label + "]";

  const auto unit = std::find_if(model.units.begin(), model.units.end(),
                                 [&](const ViewUnit& u) { return u.train && u.train->id() == part.train; });
  if (unit == model.units.end()) {
    text += "; its train is gone";
  } else {
    const simulation::Train& train = *unit->train;
    const std::size_t count = train.cars().size();
    // Covers the car and its neighbours on either side: index 3 lists indices 2 to 4, shown as
    // cars 3 to 5. The first car has none before it, and the test avoids going below zero.
    const std::size_t first = part.car > 0 ? static_cast<std::size_t>(part.car - 1) : 0;
    for (std::size_t i = first; i < count && i <= part.car + 1; ++i) text += car_line(i, train.cars()[i]);
    text += "; " + std::to_string(count) + " cars in the train";
    // Only a free end can meet another train; at a joint the search is left out.
    if (part.kind == CarPart::kCoupling && !coupling_cars(part, count).joint() && part.car < count) {
      const CoupleSearch search = couple_search(train, part, model.units);
      if (search.found && search.facing) {
        char meets[120];
        std::snprintf(meets, sizeof meets, "; meets a train at %.3f m, speeds %.3f / %.3f m/s",
                      search.found->distance, double{train.cars()[part.car].speed},
                      double{search.facing->speed});
        text += meets;
      } else {
        text += "; meets no train within 5 m";
      }
    }
  }
  if (!model.windows.message().empty()) text += "; message: " + model.windows.message();
  return text;
}

}  // namespace tarvelo::viewer
