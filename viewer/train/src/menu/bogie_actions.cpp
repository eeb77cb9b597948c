// The car menu's actions at a bogie: drags, the handbrake, the valves, the distributor's
// settings, the brake shoes and the cargo information.
#include "car_menu_parts.h"
#include "menu_actions.h"
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

namespace flags = simulation::car_flags;

// Cast iron, composite, wood, and round again; anything else becomes cast iron.
std::uint8_t next_shoe_kind(std::uint8_t kind) { return kind == 1 ? 2 : kind == 2 ? 4 : 1; }

// Kind 3 has no text here, because next_shoe_kind yields only 1, 2 or 4.
const char* bogie_shoe_text(std::uint8_t kind) {
  switch (kind) {
    case 2:
      return "car %zu: composite brake shoes on this bogie";
    case 4:
      return "car %zu: wooden brake shoes on this bogie";
    default:
      return "car %zu: cast-iron brake shoes on this bogie";
  }
}

// Unlike the single bogie's text this one needs kind 3: the whole-train action copies the kind
// found on the bogie, which can be disc brakes.
const char* train_shoe_text(std::uint8_t kind) {
  switch (kind) {
    case 2:
      return "composite brake shoes on %zu cars";
    case 4:
      return "wooden brake shoes on %zu cars";
    case 3:
      return "disc brakes on %zu cars";
    default:
      return "cast-iron brake shoes on %zu cars";
  }
}

const char* load_text(std::uint8_t mode) {
  switch (mode) {
    case 1:
      return "car %zu: distributor in empty mode";
    case 2:
      return "car %zu: distributor in medium mode";
    default:
      return "car %zu: distributor in loaded mode";
  }
}

const char* plug_text(std::uint8_t plug) {
  switch (plug) {
    case 0:
      return "car %zu: distributor plug at К (short train)";
    case 1:
      return "car %zu: distributor plug at Д (long train)";
    default:
      return "car %zu: distributor plug at УВ (accelerator off)";
  }
}

}  // namespace

// Expects a valid unit index and a car that exists and has a type; apply_car_menu_action checks
// these first. The action numbers are those bogie_items hands out, and an unknown one does
// nothing.
void apply_bogie_action(TrainModel& view, std::size_t u, const CarPart& part, std::int32_t action) {
  TrainModel::Unit& unit = view.units[u];
  simulation::Train& train = *unit.train;
  const std::uint64_t c = part.car;
  const simulation::TrainCar& car = train.cars()[c];
  const std::size_t number = static_cast<std::size_t>(c + 1);
  const std::size_t bogie = own_bogie(part, car);
  // The same force test decides whether the menu offers brake shoe items. Cars without a type or
  // brake force are neither changed nor counted.
  const auto braked = [&train](std::size_t i) {
    const simulation::TrainCar& other = train.cars()[i];
    return other.type && other.type->brakes.max_brake_force > 0;
  };
  switch (action) {
    case 1:
    case 2:
    case 3:
    case 4:
      // 1 and 2 are the front drag, 3 and 4 the rear one; even numbers place it and odd ones
      // remove it. Action 3 gives the rear flag and 3 % 2 == 0 is false, so the rear drag is
      // removed.
      train.set_car_flags(c, 3, action <= 2 ? flags::kChockFront : flags::kChockRear, action % 2 == 0);
      break;
    case 5:
    case 6:
      train.set_hand_brake(c, action == 6 ? 1.0f : 0.0f);
      break;
    case 7:
      train.set_car_flags(c, 2, flags::kEmergencyValve, false);
      break;
    case 8:
      show_cargo(view, u, part);
      break;
    case 11:
    case 12:
      train.set_car_flags(c, 2, flags::kReleaseValve, action == 11);
      queue_car_events(unit, c, {action == 11 ? 92u : 93u});
      break;
    case 40: {
      // load_mode is given the same setting and mass as for the menu's label, so the step starts
      // from the mode the player has just read: 1 to 2, 2 to 3, and anything else to 1.
      const std::uint8_t now = simulation::load_mode(car.distributor[0], car.type->mass);
      const std::uint8_t next = now == 1 ? 2 : now == 2 ? 3 : 1;
      // The three settings are written together, so the two that do not change are handed back as
      // they were.
      train.set_distributor_modes(c, {next, car.distributor[1], car.distributor[2]});
      view.windows.show_message(trf(load_text(next), number));
      break;
    }
    case 41: {
      // Any value other than 0 counts as mountain mode and goes back to 0.
      const std::uint8_t mountain = car.distributor[1] == 0 ? 1 : 0;
      train.set_distributor_modes(c, {car.distributor[0], mountain, car.distributor[2]});
      view.windows.show_message(trf(
          mountain ? "car %zu: distributor in mountain mode" : "car %zu: distributor in flat mode", number));
      break;
    }
    case 42: {
      // Goes 0, 1, 2 and round to 0; an unexpected value also lands on 0.
      const std::uint8_t plug = car.distributor[2] == 0 ? 1 : car.distributor[2] == 1 ? 2 : 0;
      train.set_distributor_modes(c, {car.distributor[0], car.distributor[1], plug});
      view.windows.show_message(trf(plug_text(plug), number));
      break;
    }
    case 43: {
      // Changes one entry of a copy of the pair, so the car's other bogie keeps its kind.
      std::array<std::uint8_t, 2> kinds = car.shoe_kind;
      kinds[bogie] = next_shoe_kind(kinds[bogie]);
      train.set_brake_shoes(c, kinds);
      view.windows.show_message(trf(bogie_shoe_text(kinds[bogie]), number));
      break;
    }
    case 44:
      train.renew_brake_shoes(c, bogie);
      view.windows.show_message(trf("car %zu: new brake shoes on this bogie", number));
      break;
    case 45:
    case 46: {
      // Copied before the loop, which also sets the shoes of this very car.
      const std::uint8_t kind = car.shoe_kind[bogie];
      std::size_t n = 0;
      for (std::size_t i = 0; i < train.cars().size(); ++i) {
        if (!braked(i)) continue;
        ++n;
        if (action == 45) {
          train.renew_brake_shoes(i, 0);
          train.renew_brake_shoes(i, 1);
        } else {
          // Both bogies of each braked car take the kind of the bogie the menu was opened at.
          train.set_brake_shoes(i, {kind, kind});
        }
      }
      view.windows.show_message(action == 45 ? trf("new brake shoes on %zu cars", n)
                                             : trf(train_shoe_text(kind), n));
      break;
    }
    default:
      break;
  }
}

}  // namespace tarvelo::viewer
