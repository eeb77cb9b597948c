// What the car menu offers at a coupling or bogie, by the state of the cars there.
#include <algorithm>

#include "car_menu_parts.h"
#include "core/train_model.h"
#include "tarvelo/simulation/brakes/brake_valve.h"

namespace tarvelo::viewer {
namespace {

using Items = std::vector<CarMenuItem>;
using formats::BrakeEquipment;
namespace flags = simulation::car_flags;

// Names the present kind and the one that action 43 will fit, so these texts must change together
// with next_shoe_kind: 1 to 2, 2 to 4, and 3 or 4 to 1.
const char* shoe_label(std::uint8_t kind) {
  switch (kind) {
    case 2:
      return "Brake shoes: composite (switch to wood)";
    case 3:
      return "Brake shoes: disc brakes (switch to cast iron)";
    case 4:
      return "Brake shoes: wood (switch to cast iron)";
    default:
      return "Brake shoes: cast iron (switch to composite)";
  }
}

// Action 46 spreads the present kind without stepping it, so no next kind is named.
const char* whole_train_shoe_label(std::uint8_t kind) {
  switch (kind) {
    case 2:
      return "Composite shoes on the whole train (as here)";
    case 3:
      return "Disc brakes on the whole train (as here)";
    case 4:
      return "Wooden shoes on the whole train (as here)";
    default:
      return "Cast-iron shoes on the whole train (as here)";
  }
}

// The kind in brackets follows the order action 42 steps through: 0, 1, 2 and back to 0.
const char* plug_label(std::uint8_t plug) {
  switch (plug) {
    case 0:
      return "Distributor plug: К, short train (switch to Д)";
    case 1:
      return "Distributor plug: Д, long train (switch to УВ)";
    default:
      return "Distributor plug: УВ, accelerator off (switch to К)";
  }
}

// Takes the mode load_mode gives, and names the next one as action 40 sets it.
const char* load_label(std::uint8_t mode) {
  switch (mode) {
    case 1:
      return "Distributor: empty mode (switch to medium)";
    case 2:
      return "Distributor: medium mode (switch to loaded)";
    default:
      return "Distributor: loaded mode (switch to empty)";
  }
}

bool has_cargo(const ViewCar& car) {
  return std::any_of(
      car.freight_loads.begin(), car.freight_loads.end(),
      [](const formats::FreightAnimation& load) { return load.mass > 0 || !load.cargo_type.empty(); });
}

// The caller has made sure that the car exists and has a type. The numbers must match the cases of
// apply_bogie_action, which carries them out.
void bogie_items(const simulation::Train& train, const ViewUnit& unit, const CarPart& part, Items& items) {
  const simulation::TrainCar& car = train.cars()[part.car];
  const formats::WagonDefinition& definition = *car.type;
  const bool front = part.end == CarPart::kFront;
  const std::uint8_t drag = front ? flags::kChockFront : flags::kChockRear;
  // Front uses 1 to remove and 2 to place, rear 3 and 4, so one item per end is offered according
  // to the flag.
  if (car.chocks & drag)
    items.push_back({front ? 1 : 3, "Remove drag"});
  else
    items.push_back({front ? 2 : 4, "Place drag"});
  // A small remainder still counts as released: 0.005 offers to apply the handbrake, 0.02 to
  // release it.
  if (car.hand_brake <= 0.01f)
    items.push_back({6, "Apply handbrake"});
  else
    items.push_back({5, "Release handbrake"});
  constexpr std::uint16_t kReleasable =
      BrakeEquipment::triple_valve | BrakeEquipment::auxiliary_reservoir | BrakeEquipment::handbrake;
  // An open valve can be shut whatever the car's equipment; only opening it needs one of the parts
  // above.
  if (car.valve_flags & flags::kReleaseValve)
    items.push_back({12, "Shut release valve"});
  else if (definition.brakes.equipment & kReleasable)
    items.push_back({11, "Open release valve"});
  // Offered only while the valve is open: the bogie menu has no item to open it.
  if (car.valve_flags & flags::kEmergencyValve) items.push_back({7, "Shut emergency valve"});

  if (definition.brakes.max_brake_force > 0) {
    const std::size_t bogie = own_bogie(part, car);
    const std::uint8_t kind = car.shoe_kind[bogie];
    items.push_back({43, shoe_label(kind)});
    const simulation::BogieShoes& shoes = car.shoes[bogie];
    // Burn 0.2 without fire offers nothing, 0.3 calls the shoes worn, and 1.0 says burnt away.
    // Shoes on fire are offered for renewal at any burn, so at 0.1 they read as worn or alight.
    if (shoes.burn >= 0.3f || shoes.on_fire)
      items.push_back({44, shoes.burn >= 1.0f ? "Brake shoes burnt away (fit new ones)"
                                              : "Brake shoes worn or alight (fit new ones)"});
    items.push_back({45, "New brake shoes on the whole train"});
    items.push_back({46, whole_train_shoe_label(kind)});
  }

  constexpr std::uint16_t kAirPipes = BrakeEquipment::air_single_pipe | BrakeEquipment::air_twin_pipe;
  if (train.scripted_air_active() && (definition.brakes.system & kAirPipes)) {
    // Either the plug or the load and mountain settings are offered, never both: a nonzero brake
    // kind has the plug, zero the other two.
    if (simulation::car_brake_kind(definition) != 0) {
      items.push_back({42, plug_label(car.distributor[2])});
    } else {
      items.push_back({40, load_label(simulation::load_mode(car.distributor[0], definition.mass))});
      items.push_back({41, car.distributor[1] ? "Distributor: mountain mode (switch to flat)"
                                              : "Distributor: flat mode (switch to mountain)"});
    }
  }

  // The index is checked again because loads come from the view's cars, a separate list from the
  // train's.
  if (part.car < unit.cars.size() && definition.type == formats::WagonType::freight &&
      has_cargo(unit.cars[part.car]))
    items.push_back({8, "Cargo information"});
}

// The sockets of an engine's own ends, read at the end that meets the joint.
bool has_socket(const simulation::TrainCar& car, bool front_end, bool bus) {
  if (!car.type->engine) return false;
  const std::array<std::uint8_t, 2>& sockets = bus ? car.type->engine->hv_bus : car.type->engine->sme_cable;
  // The end is given as seen along the train, but the sockets are stored by the engine's own ends,
  // front first. On a flipped engine the two swap: the train's front end gives true != true, so
  // entry 1 is read.
  const bool own_front = front_end != (car.flipped != 0);
  return sockets[own_front ? 0 : 1] != 0;
}

// The rear of the car ahead meets the front of the one behind, so each test pairs a rear flag with
// a front flag. Both cars must have a type.
void joint_items(const simulation::TrainCar& ahead, const simulation::TrainCar& behind, Items& items) {
  constexpr std::uint8_t kBar = 1;
  // Uncoupling is withheld only where both sides are bars; a bar on one side alone does not
  // prevent it.
  if (!(coupling_at_end(ahead, false).type == kBar && coupling_at_end(behind, true).type == kBar))
    items.push_back({1, "Uncouple"});
  // A set flag means shut. Both must be shut before opening is offered, so with one open and one
  // shut the item closes them.
  if ((ahead.end_flags & flags::kValveRear) && (behind.end_flags & flags::kValveFront))
    items.push_back({9, "Open end valves"});
  else
    items.push_back({8, "Close end valves"});
  // Here one set flag is enough: a pipe loose on either side breaks the joint, so connecting is
  // offered.
  if ((ahead.end_flags & flags::kPipeRear) || (behind.end_flags & flags::kPipeFront))
    items.push_back({3, "Connect train pipe"});
  else
    items.push_back({2, "Disconnect train pipe"});
  // Only what both cars carry can be joined, so a charging pipe on one side alone gives no item.
  const std::uint16_t systems = ahead.type->brakes.system & behind.type->brakes.system;
  if (systems & BrakeEquipment::air_twin_pipe) {
    if ((ahead.end_flags & flags::kChargingRear) || (behind.end_flags & flags::kChargingFront))
      items.push_back({5, "Connect charging pipe"});
    else
      items.push_back({4, "Disconnect charging pipe"});
  }
  if (systems & BrakeEquipment::electro_pneumatic) {
    if ((ahead.end_flags & flags::kEpRear) || (behind.end_flags & flags::kEpFront))
      items.push_back({7, "Connect EP cable"});
    else
      items.push_back({6, "Disconnect EP cable"});
  }
  for (const bool bus : {false, true}) {
    if (!has_socket(ahead, false, bus) || !has_socket(behind, true, bus)) continue;
    const std::uint8_t rear = bus ? flags::kBusRear : flags::kSmeRear;
    const std::uint8_t front = bus ? flags::kBusFront : flags::kSmeFront;
    // The cable flags read the other way round from the end flags: set means connected, and it
    // takes both sides to count as such.
    const bool connected = (ahead.cable_flags & rear) && (behind.cable_flags & front);
    if (bus)
      items.push_back(connected ? CarMenuItem{13, "Disconnect high-voltage bus"}
                                : CarMenuItem{12, "Connect high-voltage bus"});
    else
      items.push_back(connected ? CarMenuItem{11, "Disconnect SME-cable"}
                                : CarMenuItem{10, "Connect SME-cable"});
  }
}

}  // namespace

// Built from the cars' present state on each call, which lets TrainCarMenu::pass check a choice
// against it. A train that is gone, or a car missing or without a type, gives an empty list.
std::vector<CarMenuItem> TrainModel::car_menu_actions(const CarPart& part) const {
  Items items;
  const auto unit = std::find_if(units.begin(), units.end(),
                                 [&](const Unit& u) { return u.train && u.train->id() == part.train; });
  if (unit == units.end()) return items;
  const simulation::Train& train = *unit->train;
  if (part.car >= train.cars().size() || !train.cars()[part.car].type) return items;
  if (part.kind != CarPart::kCoupling) {
    bogie_items(train, *unit, part, items);
    return items;
  }

  const CouplingCars at = coupling_cars(part, train.cars().size());
  // At a joint the items act on both cars, so an untyped neighbour leaves the list empty. What
  // follows is for the free end of a train.
  if (at.joint()) {
    const simulation::TrainCar& ahead = train.cars()[*at.ahead];
    const simulation::TrainCar& behind = train.cars()[*at.behind];
    if (ahead.type && behind.type) joint_items(ahead, behind, items);
    return items;
  }
  const simulation::TrainCar& car = train.cars()[part.car];
  const bool front = part.end == CarPart::kFront;
  if (couple_search(train, part, units).offered) items.push_back({16, "Couple"});
  // At a free end there is no partner, so this end's own flag alone decides between opening and
  // closing.
  if (car.end_flags & (front ? flags::kValveFront : flags::kValveRear))
    items.push_back({9, "Open end valve"});
  else
    items.push_back({8, "Close end valve"});
  if (car.coupling_flags & (front ? flags::kLockFront : flags::kLockRear))
    items.push_back({14, "Unlock coupling"});
  else
    items.push_back({15, "Lock coupling opened"});
  if (car.coupling_flags & (front ? flags::kDamagedFront : flags::kDamagedRear)) {
    const std::optional<CouplingRepair>& repair = car_menu.repair();
    const bool here = repair && repair->train == part.train && repair->car == part.car;
    // The number stays 17 while the repair runs; only the label changes.
    items.push_back({17, here ? "Fixing the coupling..." : "Fix coupling"});
  }
  return items;
}

}  // namespace tarvelo::viewer
