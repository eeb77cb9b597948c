/*
 * Computes the vertical, lateral and cross deviation of the track at an offset as sums of five
 * sines each. A profile draws its waves once from a seed made of the node number, and at() then
 * only evaluates them, so the same node gives the same ride again. The free functions draw anew on
 * every call.
 */
#include "tarvelo/simulation/track/track_irregularity.h"

#include "split_mix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

uint64_t node_seed(uint32_t node) { return ((uint64_t{node} << 20) ^ 0x7A11E5ull) + kGolden; }

}  // namespace

// Advances the caller's state by two steps per sine, so waves drawn in a row differ. Changing the
// order of draws changes every later wave.
TrackIrregularityProfile::Wave TrackIrregularityProfile::Wave::draw(uint64_t& s, double averaging,
                                                                    double amplitude, double shortest,
                                                                    double longest) {
  Wave w;
  w.amplitude = amplitude;
  for (int i = 0; i < 5; ++i) {
    const double u1 = split_uniform(s + kGolden);
    // Splits the range into five bands of equal ratio and draws one wavelength in each. For 6 to
    // 40 m the first band runs from 6 to about 8.8 m.
    const double wavelength = shortest * std::pow(longest / shortest, (u1 + i) / 5.0);
    s += 2 * kGolden;
    const double weight = std::pow(wavelength / longest, 0.6);
    const double x = std::numbers::pi * averaging / wavelength;
    // The factor by which a mean over the averaging length shrinks a sine; near zero length it is
    // 1, which avoids dividing 0 by 0.
    const double average = x > 1e-6 ? std::sin(x) / x : 1.0;
    w.wavelength[i] = wavelength;
    w.phase[i] = kTwoPi * split_uniform(s);
    w.weight[i] = weight * average;
    // Sums the mean squares before averaging, so that scaling in at() brings the plain wave to the
    // wanted RMS while the averaging still flattens it.
    w.sum += weight * weight / 2;
  }
  return w;
}

double TrackIrregularityProfile::Wave::at(double offset) const {
  double h = 0;
  for (int i = 0; i < 5; ++i) h += weight[i] * std::sin(kTwoPi * offset / wavelength[i] + phase[i]);
  return sum > 0 ? h * amplitude / std::sqrt(sum) : 0.0;
}

double irregularity_wave(uint64_t& s, double offset, double averaging, double amplitude, double shortest,
                         double longest) {
  return TrackIrregularityProfile::Wave::draw(s, averaging, amplitude, shortest, longest).at(offset);
}

TrackIrregularityProfile::TrackIrregularityProfile(uint32_t node, double averaging)
    : node_(node), averaging_(averaging), spread_(0.6 + split_uniform(node_seed(node))) {
  uint64_t s = node_seed(node);
  vertical_ = Wave::draw(s, averaging, 0.0025, 6, 40);
  lateral_ = Wave::draw(s, averaging, 0.0025, 8, 50);
  cross_ = Wave::draw(s, averaging, 0.0025, 6, 35);
}

TrackIrregularity TrackIrregularityProfile::at(double length, double offset) const {
  const double edge = std::min(length - offset, offset);
  // Places at or beyond either end, and NaN, get no deviation.
  if (!(edge > 0)) return {};
  const double t = std::min(1.0, edge / 12.0);
  // Eases the deviation in over 12 m from each end, so neighbouring nodes meet at zero: 3 m in the
  // factor is about 0.16, 6 m in it is 0.5.
  const double fade = t * t * (3 - 2 * t);
  const double scale = (length < 1000 ? 1.3 : 1.0) * spread_;
  return {vertical_.at(offset) * (fade * scale), lateral_.at(offset) * (fade * scale),
          cross_.at(offset) / 1.5 * (fade * scale)};
}

TrackIrregularity track_irregularity(uint32_t node, double length, double offset, double averaging) {
  return TrackIrregularityProfile(node, averaging).at(length, offset);
}

}  // namespace tarvelo::simulation
