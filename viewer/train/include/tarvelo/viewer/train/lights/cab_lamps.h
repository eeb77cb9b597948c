#pragma once
// The lamps of a 3D cab: switched by words of their flags (or by the DLL), faded over their fade
// time, and while lit handed to the frame's lighting as spot lights, at most 8 a frame.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"

namespace tarvelo::viewer {

inline constexpr std::size_t kMaxCabLamps = 8;

using CabLamp = formats::InteriorDetails::LightSource;

// "running" lights the lamp; "night_auto" lights it by the daylight (at or below its threshold)
// or, with no threshold, by night; "night_only" keeps it dark by day; none of them: off.
bool cab_lamp_on(const CabLamp& lamp, bool night, float daylight);

// The level moved towards 1 or 0 by dt / fade, at once for a fade of 0 or less.
float step_lamp_level(float level, bool on, float fade, float dt);

// The lit lamp as the frame's lighting takes it; `cab` places the cab's frame in the world.
LightParams cab_lamp_light(const CabLamp& lamp, float level, const glm::mat4& cab);

struct CabLampFrame {
  bool night = false;
  float daylight = 1.0f;
  float dt = 0;
  const std::vector<std::uint32_t>* dll = nullptr;  // the DLL's switches, by lamp; null: the flags
};

// One frame of a cab's lamps: `levels` is made one per lamp; the lit ones go to `out` while it
// holds fewer than kMaxCabLamps, the rest still fade.
void step_cab_lamps(std::span<const CabLamp> lamps, const CabLampFrame& frame, const glm::mat4& cab,
                    std::vector<float>& levels, std::vector<LightParams>& out);

}  // namespace tarvelo::viewer
