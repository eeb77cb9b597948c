#pragma once
// One light of an engine file as the host receives it (sent raw); declared with the protocol
// because the unit settings carry it, in the namespace of the settings reader that fills it.

#include <cstddef>
#include <cstdint>

namespace tarvelo::trainplugin {

struct LightSettings {
  std::uint32_t type;
  std::uint32_t colour;  // ARGB of the first state, 0 without states
  float radius;
  float fade_in;
  float fade_out;
  float spot_exponent;
  float position[3];
  bool operator==(const LightSettings&) const = default;
};
static_assert(sizeof(LightSettings) == 36 && offsetof(LightSettings, spot_exponent) == 20);
static_assert(offsetof(LightSettings, position) == 24);

}  // namespace tarvelo::trainplugin
