// The activity's waits of its traffic trains: the driver holds the train until the time has run
// out at rest (forever for an endless wait), and the log tells when each wait begins and ends.
#include <cmath>
#include <iostream>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/clock_text.h"

namespace tarvelo::viewer {
namespace {

std::uint32_t service_of(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
std::uint32_t train_of(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

}  // namespace

void TrainModel::set_unit_time_limit(std::size_t index, double seconds) {
  if (index >= units.size()) return;
  Unit& unit = units[index];
  unit.time_limit = seconds;
  unit.wait_time = seconds;
  if (!unit.train || !unit.activity_id || !(seconds > 0)) return;
  waiting_traffic.insert(unit.train->id());
  std::cout << "activity: traffic " << service_of(*unit.activity_id) << ' ' << train_of(*unit.activity_id)
            << " waits ";
  if (std::isinf(seconds))
    std::cout << "for good";
  else
    std::cout << seconds << " s";
  std::cout << " at " << clock_text(time_of_day, true) << std::endl;
}

void TrainModel::report_traffic_waits() {
  for (auto it = waiting_traffic.begin(); it != waiting_traffic.end();) {
    const Unit* unit = unit_of(*it);
    if (unit && unit->wait_time > 0) {
      ++it;
      continue;
    }
    if (unit && unit->activity_id)
      std::cout << "activity: traffic " << service_of(*unit->activity_id) << ' '
                << train_of(*unit->activity_id) << " goes on at " << clock_text(time_of_day, true)
                << std::endl;
    it = waiting_traffic.erase(it);
  }
}

}  // namespace tarvelo::viewer
