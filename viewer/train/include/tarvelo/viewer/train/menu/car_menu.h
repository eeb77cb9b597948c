#pragma once
// The car menu's records: the coupling or bogie it works on, and one of its items.

#include <cstdint>
#include <string>

namespace tarvelo::viewer {

// Front and rear follow the train's order of cars, whichever way the car itself faces.
struct CarPart {
  static constexpr std::uint8_t kBogie = 0;
  static constexpr std::uint8_t kCoupling = 1;
  static constexpr std::uint8_t kRear = 0;
  static constexpr std::uint8_t kFront = 1;

  std::uint8_t kind = kBogie;
  std::uint64_t train = 0;  // the simulation train's id
  std::uint64_t car = 0;    // index in that train
  std::uint8_t end = kRear;
  std::int32_t highlighted = 0;
  std::uint8_t from_window = 0;  // an info window set it, so walking away keeps it open

  bool operator==(const CarPart&) const = default;
};

// An action id means one thing for a coupling and another for a bogie. The label is English,
// translated only when drawn.
struct CarMenuItem {
  std::int32_t action = 0;
  std::string label;

  bool operator==(const CarMenuItem&) const = default;
};

}  // namespace tarvelo::viewer
