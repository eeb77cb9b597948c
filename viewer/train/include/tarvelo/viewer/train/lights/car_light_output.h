#pragma once
// What one lit car light gives the frame: its place in the world, a glow sprite or a beam, and
// which of a car's lights are on for its train and for whoever drives it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/formats/stock/wagon_lights.h"
#include "tarvelo/simulation/trains/car_lights.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"
#include "tarvelo/viewer/scenes/interfaces/train_lights.h"
#include "tarvelo/viewer/train/lights/light_switch_key.h"

namespace tarvelo::viewer {

inline constexpr std::size_t kMaxLightCones = 9;
inline constexpr float kLightReach = 3000.0f;  // m; cars of other trains farther away are left alone

// The lights a train's cars show: 1 driven, 2 traffic, and for a standing train 0 asleep or 3
// awake (both light nothing).
std::uint8_t light_kind(std::uint8_t role, bool asleep);

// Who switches a car's lights this frame.
struct CarLightSwitches {
  const std::vector<std::uint8_t>* remote = nullptr;  // another player's car: what the network sent
  const std::vector<std::uint32_t>* dll = nullptr;    // a DLL-driven car: its per-light values
  bool dll_driven = false;
};

// One flag per light. A remote list or a DLL list shorter than the lights leaves the rest off; a
// DLL value lights its light with bit 0 or bit 3; a light without states is always off.
std::vector<bool> car_lights_on(const std::vector<formats::WagonLights>& lights, const CarLightSwitches& by,
                                std::size_t car, std::size_t cars, std::uint8_t kind, bool reversed,
                                bool engine_stopped, const simulation::LightEnvironment& environment);

// The key of a car's lights switched by its own train; made for every car each frame.
inline LightSwitchKey light_switch_key(const std::vector<formats::WagonLights>& lights, std::size_t car,
                                       std::size_t cars, std::uint8_t kind, bool reversed,
                                       bool engine_stopped, const simulation::LightEnvironment& environment) {
  return {lights.data(),
          lights.size(),
          car,
          cars,
          kind,
          reversed,
          engine_stopped,
          environment.night,
          environment.light_level < 0.5f,
          environment.weather};
}

// A light state's frame in the local world: the car's pose, then the state's position, azimuth
// and elevation (degrees); `turned` adds half a turn about the vertical axis. None when any of
// the state's numbers is not finite.
std::optional<glm::mat4> light_state_frame(const glm::mat4& car, const formats::WagonLights::State& state,
                                           bool turned);

// Appends a glow's sprite, placed by light_state_frame on the car's pose, when the viewpoint lies
// in front of the light and its radius is above 0; whether it did. `texture` is the light's
// texture path, empty for none.
bool add_glow_sprite(const glm::mat4& car, const formats::WagonLights::State& state, bool turned,
                     float intensity, std::string_view texture, const glm::vec3& viewpoint,
                     std::vector<TrainLightSprite>& sprites);

// A lit beam before it is known to be among the nearest: only those get a frame and are made
// into lights. `car` points at the car's pose, which outlives the pass.
struct ConeCandidate {
  float distance_squared = 0;  // to the viewpoint
  float intensity = 0;
  const glm::mat4* car = nullptr;
  const formats::WagonLights* light = nullptr;
  const formats::WagonLights::State* state = nullptr;
  bool turned = false;
};

// Appends a beam when its radius is above 0; none when its radius, angle or source radius, or
// any number of its frame (light_state_frame), is not finite. Whether it did.
bool add_cone_candidate(const glm::mat4& car, const formats::WagonLights& light,
                        const formats::WagonLights::State& state, bool turned, float intensity,
                        const glm::vec3& viewpoint, std::vector<ConeCandidate>& candidates);

// The beam as the frame's lighting takes it; its angle is held within 0.5 to 89 degrees.
LightParams cone_light(const ConeCandidate& cone);

// The nearest `count` beams, nearest first, into `out`; `candidates` is sorted on the way.
void keep_nearest_cones(std::vector<ConeCandidate>& candidates, std::size_t count,
                        std::vector<LightParams>& out);

}  // namespace tarvelo::viewer
