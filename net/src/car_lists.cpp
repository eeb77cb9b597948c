/*
 * Works out the order of cars after trains are coupled or cut. Both functions build new lists and
 * leave the given ones unchanged.
 */
#include <algorithm>

#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

std::vector<TrainCar> join_car_lists(std::span<const TrainCar> ours, std::span<const TrainCar> theirs,
                                     bool at_front, bool its_front) {
  std::vector<TrainCar> copy(theirs.begin(), theirs.end());
  // With both ends front, their cars A B become B A before ours, so A, their front car, meets our
  // front.
  if (at_front == its_front) {
    // Front meets front or rear meets rear: their train comes in turned round.
    std::reverse(copy.begin(), copy.end());
    // A toggle, so a car turned twice is back as it was.
    for (TrainCar& car : copy) car.flags ^= 1u;
  }
  std::vector<TrainCar> joined;
  joined.reserve(ours.size() + copy.size());
  const std::span<const TrainCar> first = at_front ? std::span<const TrainCar>(copy) : ours;
  const std::span<const TrainCar> second = at_front ? ours : std::span<const TrainCar>(copy);
  joined.insert(joined.end(), first.begin(), first.end());
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

std::pair<std::vector<TrainCar>, std::vector<TrainCar>> split_car_list(std::span<const TrainCar> cars,
                                                                       std::uint32_t n, bool front_leaves) {
  // An n past the end is clamped: 3 cars with n = 5 leave the second part empty.
  const auto cut = cars.begin() + std::min<std::size_t>(n, cars.size());
  std::vector<TrainCar> before(cars.begin(), cut);
  std::vector<TrainCar> after(cut, cars.end());
  if (front_leaves) return {std::move(after), std::move(before)};
  return {std::move(before), std::move(after)};
}

}  // namespace tarvelo::net
