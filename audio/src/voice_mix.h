#pragma once
// A voice's gain and left/right balance from its volume and position relative to the listener.

#include <array>
#include <cstdint>

namespace tarvelo::audio {

struct VoiceMix {
  float gain = 0;
  float pan = 0;
};

// Positions in the world frame; `right` is the listener's unit right vector. A non-finite volume
// is taken as 0 and a non-finite position as the listener's own.
VoiceMix voice_mix(float volume, uint8_t spatial, const std::array<float, 3>& position,
                   const std::array<float, 3>& listener, const std::array<float, 3>& right);

// The horizontal right vector of a listener looking along `forward`, or `previous` when the
// listener looks (nearly) straight up or down.
std::array<float, 3> listener_right(const std::array<float, 3>& forward,
                                    const std::array<float, 3>& previous);

}  // namespace tarvelo::audio
