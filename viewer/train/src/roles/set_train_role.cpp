// A train becomes the driven one, an ai train or a standing one; the driven one is always first.
#include <utility>

#include "core/train_model.h"

namespace tarvelo::viewer {

std::string TrainModel::set_train_role(std::uint64_t train, std::uint8_t role) {
  std::size_t k = 0;
  while (k < units.size() && !(units[k].train && units[k].train->id() == train)) ++k;
  if (k == units.size()) return "no such train";
  if (units[k].remote) return "another player drives this train";
  if (role > kRoleStanding) return "no such role";
  if (role != kRoleDriven) {
    Unit& unit = units[k];
    unit.role = role;
    attach_controllers(unit);
    if (role == kRoleAi && unit.role != kRoleAi) return "the train has no engine to drive";
    return {};
  }
  // His own train that ran on in the DLL set takes its DLLs back as they are.
  const bool left_in_dlls = dlls.running() && k != 0 && units[k].in_dll_set;
  if (k != 0) {
    player_unit().role = kRoleStanding;
    attach_controllers(player_unit());
    std::swap(player_unit(), units[k]);
  }
  Unit& first = player_unit();
  first.role = kRoleDriven;
  first.traffic_driver.reset();
  first.train->set_traffic_driven(false);
  first.train->set_asleep(false);
  keyboard.close_throttle();
  if (!left_in_dlls || !resume_left_train_dlls()) attach_driver_controls(nullptr);
  following.forget_train();
  cabs.set_driven_train_name(first.name);
  return {};
}

}  // namespace tarvelo::viewer
