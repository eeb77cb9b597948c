// A wagon group of an activity on the cars of its range.
#include <algorithm>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/simulation/trains/train_car.h"
#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::viewer {

void ViewUnit::apply_car_parameters(const formats::ActivityWagonGroup& group) {
  // The clamp below needs at least one car, as its upper bound would otherwise be -1, under the
  // lower one.
  if (!train || train->cars().empty()) return;
  const auto n = static_cast<std::int64_t>(train->cars().size());
  const std::int64_t first = std::clamp<std::int64_t>(group.first, 0, n - 1);
  // A negative or too large end means the last car: in a train of 10, a group from 2 to -1 covers
  // the indexes 2 to 9.
  const std::int64_t last = group.last < 0 || group.last >= n ? n - 1 : group.last;
  for (std::int64_t i = first; i <= last; ++i) {
    const auto car = static_cast<std::uint64_t>(i);
    // An absent hand brake or cold value leaves the car as it is.
    if (group.handbrake) train->set_hand_brake(car, std::clamp(*group.handbrake, 0.0f, 1.0f));
    // The view's list may be shorter than the simulation's, hence its own check.
    if (group.cold && car < cars.size() && cars[car].engine) cars[car].cold = *group.cold;
  }
  // The front end's bits of the first car, the rear end's of the last.
  constexpr std::uint8_t kFrontEnds = 0x55, kRearEnds = 0xAA;
  const auto front = static_cast<std::uint64_t>(first);
  const auto rear = static_cast<std::uint64_t>(last);
  // For each end, connect is applied after disconnect, so it decides for a bit given in both. A
  // disconnect of 3 splits into bit 1 for the first car and bit 2 for the last.
  if (group.disconnect & kFrontEnds) train->set_car_flags(front, 0, group.disconnect & kFrontEnds, true);
  if (group.connect & kFrontEnds) train->set_car_flags(front, 0, group.connect & kFrontEnds, false);
  if (group.disconnect & kRearEnds) train->set_car_flags(rear, 0, group.disconnect & kRearEnds, true);
  if (group.connect & kRearEnds) train->set_car_flags(rear, 0, group.connect & kRearEnds, false);
  if (group.place_drag & 1) train->set_car_flags(front, 3, simulation::car_flags::kChockFront, true);
  if (group.place_drag & 2) train->set_car_flags(rear, 3, simulation::car_flags::kChockRear, true);
}

}  // namespace tarvelo::viewer
