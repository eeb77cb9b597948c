#pragma once
// SplitMix64 streams: the simulation's deterministic randomness (rail joints, track
// irregularities, car suspensions), so a replay gives the same ride.

#include <cstdint>

namespace tarvelo::simulation {

inline constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The generator's output function of a state.
constexpr uint64_t split_mix(uint64_t s) {
  s = (s ^ (s >> 30)) * 0xBF58476D1CE4E5B9ull;
  s = (s ^ (s >> 27)) * 0x94D049BB133111EBull;
  return s ^ (s >> 31);
}

// A uniform number in [0, 1) from a state.
constexpr double split_uniform(uint64_t s) { return static_cast<double>(split_mix(s) >> 11) * 0x1.0p-53; }

// Draw k of the stream seeded with a.
constexpr double split_draw(uint64_t a, uint64_t k) { return split_uniform(a + k * kGolden); }

// A value within +-p * c of c, from draw k of the stream seeded with a.
constexpr double split_spread(uint64_t a, uint64_t k, double p, double c) {
  return c * (1.0 + p * (2.0 * split_draw(a, k) - 1.0));
}

}  // namespace tarvelo::simulation
