/*
 * Finds how far a train's front lies from its rear, from the first car's recorded centre if there
 * is one, else from the summed car lengths.
 */
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

double train_front_distance(const TrainRecord& train) {
  if (train.cars.empty()) return 0.0;
  if (train.position && !train.position->cars.empty())
    return train.position->cars.front().distance + 0.5 * double(train.cars.front().length);
  double sum = 0.0;
  for (const TrainCar& car : train.cars) sum += double(car.length);
  return sum;
}

}  // namespace tarvelo::net
