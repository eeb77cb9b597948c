// The cars at a coupling, the coupling records at their ends, the bogie of a part, and the train
// an open end may be coupled to.
#include "car_menu_parts.h"

#include <cmath>

namespace tarvelo::viewer {

// With three cars, the rear of car 0 and the front of car 1 both give ahead 0 and behind 1, so
// either way of naming a joint acts on the same pair. The rear of car 2 gives only ahead 2, and an
// index past the train leaves both empty.
CouplingCars coupling_cars(const CarPart& part, std::size_t car_count) {
  CouplingCars cars;
  if (part.car >= car_count) return cars;
  if (part.end == CarPart::kRear) {
    cars.ahead = part.car;
    if (part.car + 1 < car_count) cars.behind = part.car + 1;
  } else {
    if (part.car > 0) cars.ahead = part.car - 1;
    cars.behind = part.car;
  }
  return cars;
}

// The comparison works as an exclusive or: the front of an unflipped car takes record 1, the front
// of a flipped one record 0. `car.type` is dereferenced here, so the caller checks it first, as
// couple_search() does.
const formats::Coupling& coupling_at_end(const simulation::TrainCar& car, bool front_end) {
  const bool second = front_end != (car.flipped != 0);
  return car.type->couplings[second ? 1 : 0];
}

std::size_t own_bogie(const CarPart& part, const simulation::TrainCar& car) {
  return part.end == (car.flipped != 0 ? 1 : 0) ? 1 : 0;
}

// Units without a train are skipped, so an index into the result need not match one into `units`.
// The pointers own nothing and last only as long as the Units' trains.
std::vector<simulation::Train*> unit_trains(const std::vector<ViewUnit>& units) {
  std::vector<simulation::Train*> trains;
  trains.reserve(units.size());
  for (const ViewUnit& unit : units)
    if (unit.train) trains.push_back(unit.train.get());
  return trains;
}

CoupleSearch couple_search(const simulation::Train& train, const CarPart& part,
                           const std::vector<ViewUnit>& units) {
  using namespace simulation::car_flags;
  CoupleSearch search;
  if (part.car >= train.cars().size()) return search;
  const std::vector<simulation::Train*> trains = unit_trains(units);
  const bool front = part.end == CarPart::kFront;
  search.found = train.train_ahead(front, trains, kCoupleSearch);
  // A hit without a train or without cars is dropped, so a caller that sees `found` set may use
  // its train and its end cars unchecked.
  if (!search.found || !search.found->train || search.found->train->cars().empty()) {
    search.found.reset();
    return search;
  }
  const simulation::Train& other = *search.found->train;
  const bool their_front = search.found->end == 1;
  search.facing = their_front ? &other.cars().front() : &other.cars().back();
  const simulation::TrainCar& mine = train.cars()[part.car];
  // Without a type there are no coupling records to compare; `found` and `facing` stay filled in,
  // but nothing is offered.
  if (!mine.type || !search.facing->type) return search;

  const formats::Coupling& a = coupling_at_end(mine, front);
  const formats::Coupling& b = coupling_at_end(*search.facing, their_front);
  const double reach = double{a.r0[0]} + b.r0[0];
  const double distance = search.found->distance;
  const bool standing =
      std::abs(mine.speed) < kStandingSpeed && std::abs(search.facing->speed) < kStandingSpeed;
  // Written as a negated "less than" so that a distance that is NaN also ends here without an
  // offer.
  if (!(distance < reach) || !standing) return search;
  const bool locked = (mine.coupling_flags & (front ? kLockFront : kLockRear)) != 0 ||
                      (search.facing->coupling_flags & (their_front ? kLockFront : kLockRear)) != 0;
  constexpr std::uint8_t kAutomatic = 0;
  // Couplings of the same non-automatic type are offered anywhere within reach. Two automatic ones
  // need a lock set on at least one side and a closer approach: with a reach of 1.0, a distance of
  // 0.75 is offered and 0.8 is not. Unlike types are not offered.
  if (a.type == b.type && a.type != kAutomatic)
    search.offered = true;
  else if (a.type == kAutomatic && b.type == kAutomatic)
    search.offered = locked && distance <= 0.75 * reach;
  return search;
}

}  // namespace tarvelo::viewer
