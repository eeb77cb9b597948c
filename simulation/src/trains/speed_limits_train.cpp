/*
 * Lets the speed limit queries take a train: each overload gets the train's ends from train_ends
 * and hands them to the overload that works on ends, so a train without a network goes in with
 * empty ends.
 */
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::simulation {

SpeedLimit SpeedLimits::evaluate(const Train& train, TrainCategory category, double distance) const {
  return evaluate(train_ends(train), category, distance);
}

std::vector<std::pair<float, double>> SpeedLimits::limits_ahead(const Train& train, TrainCategory category,
                                                                double distance, size_t count) const {
  return limits_ahead(train_ends(train), category, distance, count);
}

std::optional<double> SpeedLimits::ordinate(const Train& train) const { return ordinate(train_ends(train)); }

}  // namespace tarvelo::simulation
