// One train of an activity as a train to place: its consist read, its place checked.
#include <iostream>

#include "core/train_model.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::viewer {

// Turns one train of an activity service into a TrainToPlace appended to placement.trains, or logs
// the reason and counts one failure. The consist is settled before the track location is tested,
// so a consist problem is the one reported when both are wrong, and nothing is appended on either
// failure.
void TrainModel::place_activity_train(ActivityPlacement& placement, const formats::ActivityService& service,
                                      std::uint32_t train_id, const std::string& consist_name,
                                      std::uint8_t role,
                                      const std::optional<simulation::TrackLocation>& place) {
  formats::ConsistDefinition consist = load_consist(consist_name).value_or(formats::ConsistDefinition{});
  // Tried only when the first read gave neither cars nor an error text; an error already reported
  // is kept and fails the train below.
  if (consist.entries.empty() && consist.error.empty() && route.vfs())
    consist = formats::load_consist(*route.vfs(), consist_name);
  if (!consist.error.empty() || consist.entries.empty()) {
    std::cout << "activity: " << console_text(service.name) << ": consist " << console_text(consist_name)
              << ": " << (consist.error.empty() ? std::string("no cars") : consist.error) << std::endl;
    ++placement.failures;
    return;
  }
  if (!place) {
    std::cout << "activity: " << console_text(service.name) << " (" << console_text(consist_name)
              << "): no track at its place" << std::endl;
    ++placement.failures;
    return;
  }
  TrainToPlace train;
  train.name = consist.name;
  train.role = role;
  train.place = place;
  // The service id fills the low 32 bits and the train id the high ones: service 5 with train 2
  // gives 0x200000005.
  train.activity_id = service.id | (static_cast<std::uint64_t>(train_id) << 32);
  train.cars = std::move(consist.entries);
  placement.trains.push_back(std::move(train));
}

}  // namespace tarvelo::viewer
