#pragma once
// Speeds between metres a second, as the simulation keeps them, and km/h, as people read them.
// Each keeps the type it is given, so a float stays a float and a double a double.

#include <concepts>

namespace tarvelo::core {

template <std::floating_point T>
constexpr T kmh_of(T metres_per_second) {
  return metres_per_second * T(3.6);
}

template <std::floating_point T>
constexpr T metres_per_second_of(T kmh) {
  return kmh / T(3.6);
}

}  // namespace tarvelo::core
