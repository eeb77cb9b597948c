/*
 * Makes up track unevenness from sums of sine waves whose lengths and phases are drawn from a seed
 * based on the node number. The same node and offset therefore give the same values at each call,
 * with nothing stored.
 */
#include "tarvelo/simulation/track_irregularity.h"

#include "split_mix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {

double irregularity_wave(uint64_t& s, double offset, double averaging, double amplitude, double shortest,
                         double longest) {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  double sum = 0, h = 0;
  for (int i = 0; i < 5; ++i) {
    const double u1 = split_uniform(s + kGolden);
    // Each wave draws from its own fifth of the range, split evenly by ratio: for 6 to 40 the
    // first lies between 6 and about 8.8.
    const double wavelength = shortest * std::pow(longest / shortest, (u1 + i) / 5.0);
    s += 2 * kGolden;
    const double phase = two_pi * split_uniform(s);
    const double weight = std::pow(wavelength / longest, 0.6);
    const double x = std::numbers::pi * averaging / wavelength;
    // This is the factor by which averaging over a length flattens a sine; near zero it tends to
    // 1, which avoids dividing 0 by 0.
    const double average = x > 1e-6 ? std::sin(x) / x : 1.0;
    sum += weight * weight / 2;
    h += weight * average * std::sin(two_pi * offset / wavelength + phase);
  }
  return sum > 0 ? h * amplitude / std::sqrt(sum) : 0.0;
}

TrackIrregularity track_irregularity(uint32_t node, double length, double offset, double averaging) {
  const double edge = std::min(length - offset, offset);
  if (!(edge > 0)) return {};
  const uint64_t s0 = ((uint64_t{node} << 20) ^ 0x7A11E5ull) + kGolden;
  uint64_t s = s0;
  TrackIrregularity out;
  // The seed runs on from one wave to the next, so changing the order of these calls changes the
  // shape of the track.
  out.vertical = irregularity_wave(s, offset, averaging, 0.0025, 6, 40);
  out.lateral = irregularity_wave(s, offset, averaging, 0.0025, 8, 50);
  out.cross_level = irregularity_wave(s, offset, averaging, 0.0025, 6, 35) / 1.5;
  const double t = std::min(1.0, edge / 12.0);
  // The unevenness fades smoothly to zero at both node ends, so neighbouring nodes meet without a
  // jump; 6 m from an end it is halved.
  const double fade = t * t * (3 - 2 * t);
  const double scale = (length < 1000 ? 1.3 : 1.0) * (0.6 + split_uniform(s0));
  out.vertical *= fade * scale;
  out.lateral *= fade * scale;
  out.cross_level *= fade * scale;
  return out;
}

}  // namespace tarvelo::simulation
