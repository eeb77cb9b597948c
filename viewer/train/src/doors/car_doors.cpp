// The car doors' frame: the cabs nobody sits in step their doors, a DLL's door states reach its
// cab's parts, and every exterior door moves towards where its cab part, the engineer's hand,
// the DLL or the player's door keys want it.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

bool dll_door_open(const dllhost::UnitOutput& dll, std::size_t index) {
  return index < dll.doors.size() && dll.doors[index].state != 0;
}

// A cab part that follows a DLL door: open when the car's exterior door of the same id is.
void cab_parts_from_dll(CabView& cab, const dllhost::UnitOutput& dll, const std::vector<std::int32_t>& ids) {
  for (std::size_t i = 0; i < cab.doors.size() && i < cab.interior.doors.size(); ++i) {
    const std::int32_t id = cab.interior.doors[i].global_id;
    if (id == 0) continue;
    bool open = false;
    for (std::size_t k = 0; k < ids.size() && !open; ++k) open = ids[k] == id && dll_door_open(dll, k);
    cab.doors[i].open = open;
  }
}

// The open state of the cab part named like the door and driven by no DLL, if there is one.
std::optional<bool> cab_part_state(const CabView& cab, const std::string& name) {
  const std::string wanted = core::to_lower_ascii(name);
  for (std::size_t i = 0; i < cab.interior.doors.size(); ++i) {
    const formats::InteriorDetails::Door& part = cab.interior.doors[i];
    if (core::to_lower_ascii(part.name) != wanted) continue;
    if (part.global_id != 0 || i >= cab.doors.size()) return std::nullopt;
    return cab.doors[i].open;
  }
  return std::nullopt;
}

// A door that opens in no time jumps; one with a time moves at its own pace.
float towards(float at, float target, float dt, float open_time) {
  if (!(open_time > 0) || !std::isfinite(open_time)) return target;
  const float step = dt / open_time;
  return at < target ? std::min(target, at + step) : std::max(target, at - step);
}

}  // namespace

void TrainModel::update_car_doors(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  const bool engineer_inside = engineer.in_cab();
  const CabView* sat_in = engineer_inside ? viewed_cab_view() : nullptr;
  // Whether the player's door keys see a car turned: its flipped flag against the driven car's,
  // that one taken the other way while the driven cab faces its car's rear.
  std::optional<bool> driver_flipped;
  if (!units.empty() && cabs.driven_car() >= 0 &&
      static_cast<std::size_t>(cabs.driven_car()) < player_unit().cars.size())
    driver_flipped = player_unit().cars[static_cast<std::size_t>(cabs.driven_car())].flipped !=
                     (cabs.driven() && cabs.driven()->faces_rear);
  const bool keys_rule = !dlls.running() && !plugin.present();
  const bool doors_open[2] = {toggles.doors_open(1), toggles.doors_open(2)};

  for (std::size_t u = 0; u < units.size(); ++u) {
    Unit& unit = units[u];
    for (std::size_t c = 0; c < unit.cars.size(); ++c) {
      Car& car = unit.cars[c];
      if (car.details.doors.empty()) continue;
      const dllhost::UnitOutput* dll = dll_car_output(u, c);
      CabView* cab = cab_view(u, c, false);
      if (cab && cab != sat_in) {
        cab->poll_geometry();
        cab->animate_doors(dt);
      }
      if (cab && dll) cab_parts_from_dll(*cab, *dll, car.details.door_ids);
      const bool turned = driver_flipped ? car.flipped != *driver_flipped : car.flipped;

      for (CarShapeDetails::Door& door : car.details.doors) {
        bool open = false;
        std::optional<bool> by_cab;
        if (door.global_id == 0 && cab) by_cab = cab_part_state(*cab, door.name);
        if (by_cab)
          open = *by_cab;
        else if (door.by_hand)
          open = door.open;
        else if (dll)
          open = door.index >= 0 && dll_door_open(*dll, static_cast<std::size_t>(door.index));
        else if (u == 0 && keys_rule && (door.global_id == 1 || door.global_id == 2))
          open = doors_open[(door.global_id == 1) == turned ? 1 : 0];
        if (open != door.open) door.changed = 1;
        door.open = open;
        door.opening = towards(door.opening, open ? 1.0f : 0.0f, dt, door.open_time);
      }
    }
  }
}

}  // namespace tarvelo::viewer
