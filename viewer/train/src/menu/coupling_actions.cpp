// The car menu's actions at a coupling: hoses, end valves, cables and locks between the two
// cars, uncoupling at a joint, and coupling to or fixing the coupling of an open end.
#include <cmath>

#include "car_menu_parts.h"
#include "menu_actions.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

namespace flags = simulation::car_flags;

constexpr float kUncoupleSpeed = 0.1f;
// The message in fix_coupling() names this time as 2 minutes; the two must change together.
constexpr float kRepairSeconds = 120.0f;

// Sets or clears a pair of bits: `rear` on the car ahead and `front` on the car behind, where
// each is, and queues the events on each, the car ahead first.
void both(TrainModel::Unit& unit, const CouplingCars& at, std::uint8_t kind, std::uint8_t rear,
          std::uint8_t front, bool on, std::initializer_list<std::uint32_t> events) {
  // At an open end only one branch runs, so the same call serves a joint and a lone end.
  if (at.ahead) {
    unit.train->set_car_flags(*at.ahead, kind, rear, on);
    queue_car_events(unit, *at.ahead, events);
  }
  if (at.behind) {
    unit.train->set_car_flags(*at.behind, kind, front, on);
    queue_car_events(unit, *at.behind, events);
  }
}

// The search is run afresh because the trains may have moved since the menu was built. After that
// the locks are opened, and the coupling is either asked of the server or done here in two steps:
// first the simulation trains, then the Units.
void couple(TrainModel& view, std::size_t u, const CarPart& part) {
  simulation::Train& train = *view.units[u].train;
  const CoupleSearch search = couple_search(train, part, view.units);
  if (!search.found) return;
  simulation::Train& other = *search.found->train;
  if (std::abs(first_car_speed(train)) > kStandingSpeed ||
      std::abs(first_car_speed(other)) > kStandingSpeed) {
    view.windows.show_message(tr("both trains must stand to couple"));
    return;
  }
  const bool my_front = part.end == CarPart::kFront;
  const bool their_front = search.found->end == 1;
  // Both facing locks are cleared before it is known who owns the trains, so this also holds when
  // the server is asked or the merge is refused. On the other train the facing car is the first or
  // the last one, by the end that was found.
  train.set_car_flags(part.car, 1, my_front ? flags::kLockFront : flags::kLockRear, false);
  other.set_car_flags(their_front ? 0 : other.cars().size() - 1, 1,
                      their_front ? flags::kLockFront : flags::kLockRear, false);

  const TrainModel::Unit* theirs = view.unit_of(other.id());
  if (!theirs) return;
  const bool mine_remote = view.units[u].remote;
  // With both trains remote there is no train of ours to ask for.
  if (mine_remote && theirs->remote) return;
  if (mine_remote != theirs->remote) {
    // Another player's train joins ours only when the server says so.
    if (mine_remote)
      view.ask_coupling(other, train, their_front, their_front == my_front);
    else
      view.ask_coupling(train, other, my_front, my_front == their_front);
    return;
  }
  // The subtraction holds only because unit_of() points into view.units itself.
  const std::size_t their_index = static_cast<std::size_t>(theirs - view.units.data());
  // The Unit with the lower index stays, whichever train the menu was opened on. With u = 3 and
  // their_index = 0 the other train stays and this one joins it, and the two ends are swapped
  // along with the roles.
  const bool mine_stays = u < their_index;
  simulation::Train& staying = mine_stays ? train : other;
  simulation::Train& joining = mine_stays ? other : train;
  const bool staying_front = mine_stays ? my_front : their_front;
  const bool joining_front = mine_stays ? their_front : my_front;
  // Trains that already overlap a little have a negative distance, which counts as 0. If the merge
  // is refused, the Units must stay as they are, so couple_units() is not reached.
  if (!staying.merge(joining, staying_front, joining_front, std::max(0.0, search.found->distance))) return;
  // The joined Unit is addressed by the returned index from here on, not by `u`; an index past the
  // Units means there is nothing to report.
  const std::size_t joined =
      view.couple_units(&staying, &joining, staying_front, staying_front == joining_front);
  if (joined < view.units.size())
    view.windows.show_message(
        trf("coupled: %zu cars; the hoses and cocks by hand (the car menu at the joint)",
            view.units[joined].cars.size()));
}

// `part.car` indexes the cars unchecked, so the caller must have made sure that the car exists.
void fix_coupling(TrainModel& view, std::size_t u, const CarPart& part) {
  const simulation::TrainCar& car = view.units[u].train->cars()[part.car];
  const std::uint8_t broken = part.end == CarPart::kFront ? flags::kDamagedFront : flags::kDamagedRear;
  if (!(car.coupling_flags & broken)) return;
  // The menu holds a single repair, and start_repair() would overwrite the one under way and lose
  // its remaining time.
  if (const std::optional<CouplingRepair>& repair = view.car_menu.repair()) {
    view.windows.show_message(tr(repair->train == part.train && repair->car == part.car
                                     ? "the coupling is being fixed"
                                     : "another coupling is being fixed"));
    return;
  }
  const TrainModel::Unit& unit = view.units[u];
  // The Unit may have fewer car records than the train has cars; a car without one is noted with
  // id 0.
  const std::uint32_t id = part.car < unit.cars.size() ? unit.cars[part.car].id : 0;
  view.car_menu.start_repair({part.train, part.car, part.end, kRepairSeconds, id});
  view.windows.show_message(tr("fixing the coupling: 2 minutes"));
}

}  // namespace

void apply_coupling_action(TrainModel& view, std::size_t u, const CarPart& part, std::int32_t action) {
  TrainModel::Unit& unit = view.units[u];
  simulation::Train& train = *unit.train;
  const CouplingCars at = coupling_cars(part, train.cars().size());
  const bool joint = at.joint();
  // These actions need a car on both sides, and the cases below dereference `ahead` and `behind`
  // on the strength of it. Actions 8, 9, 14 and 15 pass with one car, while 16 and 17 are for an
  // open end only. A new action that uses both cars belongs in these checks.
  if (action >= 1 && action <= 7 && !joint) return;
  if (action >= 10 && action <= 13 && !joint) return;
  if ((action == 16 || action == 17) && joint) return;
  const auto cars = train.cars();
  switch (action) {
    case 1: {
      if (std::abs(first_car_speed(train)) > kUncoupleSpeed) {
        view.windows.show_message(tr("stop the train to uncouple"));
        return;
      }
      const std::uint64_t behind = *at.behind;
      view.split_unit(u, behind, false, false);
      // `behind` counts from 0 and the message from 1: a split at index 4 reads "uncoupled before
      // car 5".
      view.windows.show_message(trf("uncoupled before car %zu", static_cast<std::size_t>(behind + 1)));
      break;
    }
    case 2: {
      // The extra event goes where that end's valve was open before.
      const bool ahead_open = !(cars[*at.ahead].end_flags & flags::kValveRear);
      const bool behind_open = !(cars[*at.behind].end_flags & flags::kValveFront);
      both(unit, at, 0, flags::kPipeRear, flags::kPipeFront, true, {82});
      if (ahead_open) queue_car_events(unit, *at.ahead, {80});
      if (behind_open) queue_car_events(unit, *at.behind, {80});
      break;
    }
    case 3:
      both(unit, at, 0, flags::kPipeRear, flags::kPipeFront, false, {83, 81});
      break;
    case 4:
    case 5:
      // The even action of the pair sets the bits and the odd one clears them, as with 6 and 7
      // below. The events are written as unsigned because a conditional int would be a narrowing
      // conversion inside the braces.
      both(unit, at, 0, flags::kChargingRear, flags::kChargingFront, action == 4, {action == 4 ? 82u : 83u});
      break;
    case 6:
    case 7:
      both(unit, at, 0, flags::kEpRear, flags::kEpFront, action == 6, {action == 6 ? 84u : 85u});
      break;
    case 8:
      both(unit, at, 0, flags::kValveRear, flags::kValveFront, true, {86, 81});
      break;
    case 9: {
      // Event 80 follows the opening only where the end has no neighbour or its pipe bit is set,
      // the bit that action 2 sets. At a joint with both pipe bits clear each car gets 87 alone;
      // at an open end the one car gets 87 and then 80.
      const bool ahead_cut = at.ahead && (!at.behind || (cars[*at.ahead].end_flags & flags::kPipeRear));
      const bool behind_cut = at.behind && (!at.ahead || (cars[*at.behind].end_flags & flags::kPipeFront));
      // The event list is empty because the events differ between the two cars; they are queued
      // singly below, the car ahead first and 87 before 80 on each.
      both(unit, at, 0, flags::kValveRear, flags::kValveFront, false, {});
      if (at.ahead) queue_car_events(unit, *at.ahead, {87});
      if (ahead_cut) queue_car_events(unit, *at.ahead, {80});
      if (at.behind) queue_car_events(unit, *at.behind, {87});
      if (behind_cut) queue_car_events(unit, *at.behind, {80});
      break;
    }
    case 10:
    case 11:
      // The cable bits are of kind 4, apart from the end flags of kind 0 and the coupling flags of
      // kind 1, so the kind must match the flag names.
      both(unit, at, 4, flags::kSmeRear, flags::kSmeFront, action == 10, {action == 10 ? 89u : 88u});
      view.windows.show_message(tr(action == 10 ? "SME cable connected" : "SME cable disconnected"));
      break;
    case 12:
    case 13:
      both(unit, at, 4, flags::kBusRear, flags::kBusFront, action == 12, {action == 12 ? 91u : 90u});
      view.windows.show_message(
          tr(action == 12 ? "high-voltage bus connected" : "high-voltage bus disconnected"));
      break;
    case 14:
    case 15:
      // Here the odd action sets the bits, the reverse of the pairs above: 15 sets the locks and
      // 14 clears them. At an open end this sets the lock that couple_search() wants for two
      // automatic couplings.
      both(unit, at, 1, flags::kLockRear, flags::kLockFront, action == 15, {action == 15 ? 62u : 59u});
      break;
    case 16:
      couple(view, u, part);
      break;
    case 17:
      fix_coupling(view, u, part);
      break;
    // An unknown action is ignored and leaves the train unchanged.
    default:
      break;
  }
}

}  // namespace tarvelo::viewer
