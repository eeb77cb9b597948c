/*
 * Turns a volume into a gain, then a position into a pan and, for spatial 2, a loss of gain with
 * distance. With spatial 0 or a non-finite position the pan stays 0 and the gain depends on volume
 * alone. The right vector has to be of unit length for the pan to be correct, which is how
 * listener_right builds it from a usable forward.
 */
#include "voice_mix.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::audio {

namespace {

constexpr float kPanWidth = 0.7f;
constexpr float kFullLevelDistance = 15.0f;

bool finite(const std::array<float, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

VoiceMix voice_mix(float volume, uint8_t spatial, const std::array<float, 3>& position,
                   const std::array<float, 3>& listener, const std::array<float, 3>& right) {
  VoiceMix mix;
  if (!std::isfinite(volume) || volume <= 0)
    mix.gain = 0;
  else if (volume >= 1)
    mix.gain = 1;
  else
    mix.gain = std::pow(volume, 1.5f);
  if (spatial == 0 || !finite(position)) return mix;
  const double dx = double(position[0]) - listener[0];
  const double dy = double(position[1]) - listener[1];
  const double dz = double(position[2]) - listener[2];
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Keeps a zero distance out of the division; a voice this close stays in the middle.
  if (r > 0.001) {
    const double along = (dx * right[0] + dy * right[1] + dz * right[2]) / r;
    mix.pan = float(std::clamp(kPanWidth * along, -1.0, 1.0));
  }
  // At distance 30 the factor is 15 / 30, which halves the gain.
  if (spatial == 2 && r > kFullLevelDistance) mix.gain = float(mix.gain * kFullLevelDistance / r);
  return mix;
}

std::array<float, 3> listener_right(const std::array<float, 3>& forward,
                                    const std::array<float, 3>& previous) {
  if (!finite(forward)) return previous;
  // Forward {0, 0, 1} gives right {1, 0, 0}.
  const float x = forward[2], z = -forward[0];
  const float length = std::sqrt(x * x + z * z);
  if (length <= 1e-4f) return previous;
  return {x / length, 0.0f, z / length};
}

}  // namespace tarvelo::audio
