// A consist put on the track by the player, numbered by the consists placed so far.
#include "core/train_model.h"
#include "roles/track_place.h"

namespace tarvelo::viewer {

std::string TrainModel::place_consist(std::string_view name, const simulation::TrackLocation& place,
                                      std::uint8_t role, std::optional<std::uint8_t> service_kind,
                                      std::optional<std::int32_t> start_state) {
  if (role > kRoleStanding) return "no such role";
  Unit unit;
  WagonStore definitions;
  if (std::string error = make_unit_from_consist(name, unit, definitions); !error.empty()) return error;
  if (std::string error = put_train_at(*unit.train, route.network(), place); !error.empty()) return error;
  unit.service_kind = service_kind;
  unit.start_state = start_state;
  if (start_state && *start_state == 0)
    for (std::size_t i = 0; i < unit.train->cars().size(); ++i) unit.train->apply_dll_brake_outputs(i, {});
  consists.keep(std::move(definitions));
  consists.number(unit.cars);
  unit.name = consists.placed_name(unit.name);
  unit.role = role == kRoleDriven ? static_cast<std::uint8_t>(kRoleStanding) : role;
  unit.reset_track_history();
  if (unit.role == kRoleStanding) unit.train->set_asleep(true);
  const bool first = units.empty();
  const std::uint64_t id = unit.train->id();
  units.push_back(std::move(unit));
  attach_controllers(units.back());
  // The first train on an empty route is the player's.
  if (first) return set_train_role(id, kRoleDriven);
  return {};
}

}  // namespace tarvelo::viewer
