// The step of all trains: traffic trains are driven, every local train steps, and the traffic
// control advances. Contacts, resting trains and the events' sounds and counters come later.
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::step_trains() {
  const std::vector<simulation::Train*> placed = placed_trains();
  for (Unit& unit : units) {
    if (unit.role != kRoleAi || !unit.traffic_driver || !unit.train || !unit.train->network() ||
        unit.remote || !traffic_control)
      continue;
    const auto kind = static_cast<simulation::TrainCategory>(unit.service_kind ? *unit.service_kind
                                                             : unit.freight    ? 2
                                                                               : 1);
    simulation::TargetPlan plan =
        simulation::plan_train_target(*unit.train, *traffic_control, signals, speed_limits.get(), kind,
                                      *unit.traffic_driver, unit.station_wait, placed);
    if (unit.wait_time > 0) {
      plan.holding = true;
      const auto cars = unit.train->cars();
      if (cars.empty() || std::abs(cars[0].speed) < 0.05f) unit.wait_time -= kStepSeconds;
    }
    unit.traffic_driver->control(kStepSeconds, *unit.train, plan);
  }
  for (Unit& unit : units) {
    if (unit.remote || !unit.train) continue;
    unit.train->step();
    // Their sounds and counters are not kept yet; taken so that they do not pile up.
    (void)simulation::take_train_events(*unit.train);
  }
  if (traffic_control) {
    std::vector<simulation::Train*> all;
    all.reserve(units.size());
    for (const Unit& unit : units)
      if (unit.train) all.push_back(unit.train.get());
    traffic_control->step(all);
  }
}

}  // namespace tarvelo::viewer
