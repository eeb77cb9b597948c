/*
 * Works out a car's spring frequencies, damping and hunting figures. A base frequency and damping
 * ratio come from the stiffness where one is given and from the wagon type otherwise; the modes
 * scale that base, each varied by the seed and a key of its own.
 */
#include "tarvelo/simulation/trains/car_sway.h"
#include "track/split_mix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {
namespace {

std::atomic<uint64_t> g_sway_seeds{0};

}  // namespace

// The lowest bit is set so that a seed is never zero, which update_body_motion reads as not yet
// drawn.
uint64_t next_sway_seed() {
  const uint64_t n = g_sway_seeds.fetch_add(1, std::memory_order_relaxed);
  return split_mix(n * kGolden + kGolden) | 1u;
}

SuspensionParams suspension_params(formats::WagonType type, double type_mass, double stiffness,
                                   double damping, double mass, uint64_t seed) {
  const double m = std::max(1000.0, mass);
  double f = 1.5, zeta = 0.2;
  if (stiffness > 0) {
    // A stiffness of 4,000,000 under 40,000 kg gives sqrt(100) / 2 pi = 1.59 Hz.
    f = std::clamp(std::sqrt(stiffness / m) / (2 * std::numbers::pi), 0.8, 2.6);
    zeta = damping > 0 ? std::clamp(damping / (2 * std::sqrt(stiffness * m)), 0.12, 0.5) : 0.25;
  } else if (type == formats::WagonType::freight) {
    // A loaded wagon swings more slowly: 20 t of own mass at 80 t in all gives 2.3 * 0.5 = 1.15,
    // raised to 1.3.
    f = std::clamp(2.3 * std::sqrt(std::max(1000.0, type_mass) / m), 1.3, 2.6);
    zeta = 0.15;
  } else if (type == formats::WagonType::carriage) {
    f = 1.1;
    zeta = 0.25;
  } else if (type == formats::WagonType::engine) {
    f = 1.45;
    zeta = 0.25;
  }
  const double w = 2 * std::numbers::pi * f;
  auto spread = [seed](uint64_t k, double p, double c) {
    return static_cast<float>(split_spread(seed, k, p, c));
  };
  auto draw = [seed](uint64_t k) { return split_draw(seed, k); };
  SuspensionParams p;
  // Keys 1 to 12 must stay distinct, or two values would vary together.
  p.omega_bounce = spread(1, 0.08, w);
  p.omega_pitch = spread(2, 0.08, 1.2 * w);
  p.omega_lateral = spread(3, 0.1, 0.8 * w);
  p.omega_yaw = spread(4, 0.1, 0.9 * w);
  p.omega_roll = spread(5, 0.1, 0.6 * w);
  p.omega_surge = spread(6, 0.1, 4 * std::numbers::pi);
  p.zeta_bounce_pitch = spread(7, 0.15, zeta);
  p.zeta_lateral_yaw = spread(8, 0.15, 1.8 * zeta);
  p.zeta_roll = spread(9, 0.15, 0.8 * zeta);
  p.zeta_surge = 0.35f;
  p.hunting_wavelength = static_cast<float>(16 + 12 * draw(10));
  p.hunting_amplitude = static_cast<float>((0.7 + 0.6 * draw(11)) * 0.005);
  p.hunting_modulation = static_cast<float>(120 + 220 * draw(12));
  return p;
}

// Zero stiffness selects the figures by wagon type.
SuspensionParams suspension_params(const formats::WagonDefinition& wagon, double mass, uint64_t seed) {
  return suspension_params(wagon.type, wagon.mass, 0, 0, mass, seed);
}

}  // namespace tarvelo::simulation
