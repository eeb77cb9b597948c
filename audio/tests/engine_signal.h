#pragma once
// Measuring what an engine without a device renders: levels, tone frequency and how much of a
// stretch of signal one tone explains.

#include "tarvelo/audio/audio_clip.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::audio::testing {

inline std::vector<float> channel(const std::vector<float>& frames, uint32_t channels, uint32_t c,
                                  size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<float> out;
  for (size_t n = from; n < frames.size() / channels && n < to; ++n) out.push_back(frames[n * channels + c]);
  return out;
}

inline double rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// From the rising zero crossings, interpolated between samples.
inline double tone_frequency(const std::vector<float>& x, double rate) {
  double first = -1, last = -1;
  int cycles = -1;
  for (size_t n = 1; n < x.size(); ++n) {
    if (x[n - 1] < 0 && x[n] >= 0) {
      const double at = double(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
      if (first < 0) first = at;
      last = at;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * rate / (last - first) : 0;
}

// The share of the signal's energy that a least-squares sine at `frequency` explains.
inline double tone_share(const std::vector<float>& x, double frequency, double rate) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    const double s = std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate),
                 c = std::cos(2 * M_PI * frequency * static_cast<double>(n) / rate);
    ss += s * s, cc += c * c, sc += s * c, xs += x[n] * s, xc += x[n] * c, xx += double(x[n]) * x[n];
  }
  const double det = ss * cc - sc * sc;
  if (det <= 0 || xx <= 0) return 0;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  return (a * xs + b * xc) / xx;
}

inline std::shared_ptr<AudioClip> sine_clip(double frequency, uint32_t rate, uint64_t frames,
                                            float amplitude = 0.5f) {
  auto clip = std::make_shared<AudioClip>();
  clip->channels = 1;
  clip->sample_rate = rate;
  clip->frames = frames;
  clip->samples.resize(frames);
  for (uint64_t n = 0; n < frames; ++n)
    clip->samples[n] = amplitude * float(std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate));
  return clip;
}

}  // namespace tarvelo::audio::testing
