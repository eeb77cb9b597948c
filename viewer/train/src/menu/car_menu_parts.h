#pragma once
// What the car menu's items, actions and report share about a coupling or bogie: the two cars at
// a coupling, the coupling records at their ends, the bogie in the car's own order, and the
// search for a train to couple to.

#include <cstdint>
#include <optional>
#include <vector>

#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/train/menu/car_menu.h"
#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::viewer {

// The car ahead has its rear end at the coupling, the car behind its front end; at an open end
// of the train one of them is missing.
struct CouplingCars {
  std::optional<std::uint64_t> ahead;
  std::optional<std::uint64_t> behind;
  bool joint() const { return ahead && behind; }
};

CouplingCars coupling_cars(const CarPart& part, std::size_t car_count);

// An unflipped car has its file's second record at its front and the first at its rear.
const formats::Coupling& coupling_at_end(const simulation::TrainCar& car, bool front_end);

// The part's bogie in the car's own order: 0 its own front one.
std::size_t own_bogie(const CarPart& part, const simulation::TrainCar& car);

// The search of an open end for a train to couple to, within 5 m.
struct CoupleSearch {
  std::optional<simulation::TrainAhead> found;
  const simulation::TrainCar* facing = nullptr;  // the other train's car at the facing end
  bool offered = false;                          // whether "Couple" may be offered
};

inline constexpr double kCoupleSearch = 5.0;
inline constexpr float kStandingSpeed = 0.01f;

// Every Unit's simulation train, in the Units' order.
std::vector<simulation::Train*> unit_trains(const std::vector<ViewUnit>& units);

CoupleSearch couple_search(const simulation::Train& train, const CarPart& part,
                           const std::vector<ViewUnit>& units);

}  // namespace tarvelo::viewer
