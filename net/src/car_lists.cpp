#include <algorithm>

#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

std::vector<TrainCar> join_car_lists(const std::vector<TrainCar>& ours, const std::vector<TrainCar>& theirs,
                                     bool at_front, bool its_front) {
  std::vector<TrainCar> copy = theirs;
  if (at_front == its_front) {
    // Front meets front or rear meets rear: their train comes in turned round.
    std::reverse(copy.begin(), copy.end());
    for (TrainCar& car : copy) car.flags ^= 1u;
  }
  std::vector<TrainCar> joined;
  joined.reserve(ours.size() + copy.size());
  const std::vector<TrainCar>& first = at_front ? copy : ours;
  const std::vector<TrainCar>& second = at_front ? ours : copy;
  joined.insert(joined.end(), first.begin(), first.end());
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

std::pair<std::vector<TrainCar>, std::vector<TrainCar>> split_car_list(const std::vector<TrainCar>& cars,
                                                                       std::uint32_t n, bool front_leaves) {
  const auto cut = cars.begin() + std::min<std::size_t>(n, cars.size());
  std::vector<TrainCar> before(cars.begin(), cut);
  std::vector<TrainCar> after(cut, cars.end());
  if (front_leaves) return {std::move(after), std::move(before)};
  return {std::move(before), std::move(after)};
}

}  // namespace tarvelo::net
