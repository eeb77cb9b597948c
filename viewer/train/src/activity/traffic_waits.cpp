// The activity's waits of its traffic trains: the driver holds the train until the time has run
// out at rest (forever for an endless wait), and the log tells when each wait begins and ends.
#include <cmath>
#include <iostream>

#include "activity/train_activity.h"
#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/clock_text.h"

namespace tarvelo::viewer {
namespace {

std::uint32_t service_of(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
std::uint32_t train_of(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

}  // namespace

void TrainActivity::set_time_limit(TrainModel& model, std::size_t index, double seconds) {
  if (index >= model.units.size()) return;
  ViewUnit& unit = model.units[index];
  unit.time_limit = seconds;
  unit.wait_time = seconds;
  if (!unit.train || !unit.activity_id || !(seconds > 0)) return;
  waiting_traffic_.insert(unit.train->id());
  std::cout << "activity: traffic " << service_of(*unit.activity_id) << ' ' << train_of(*unit.activity_id)
            << " waits ";
  if (std::isinf(seconds))
    std::cout << "for good";
  else
    std::cout << seconds << " s";
  std::cout << " at " << clock_text(model.day.time_of_day(), true) << std::endl;
}

void TrainActivity::report_waits(TrainModel& model) {
  for (auto it = waiting_traffic_.begin(); it != waiting_traffic_.end();) {
    const ViewUnit* unit = model.unit_of(*it);
    if (unit && unit->wait_time > 0) {
      ++it;
      continue;
    }
    if (unit && unit->activity_id)
      std::cout << "activity: traffic " << service_of(*unit->activity_id) << ' '
                << train_of(*unit->activity_id) << " goes on at " << clock_text(model.day.time_of_day(), true)
                << std::endl;
    it = waiting_traffic_.erase(it);
  }
}

}  // namespace tarvelo::viewer
