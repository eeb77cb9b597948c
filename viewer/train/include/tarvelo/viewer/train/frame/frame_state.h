#pragma once
// What the per-frame update keeps from one frame to the next: its clocks, the cached settings,
// the held keys, the follow camera and the requests other parts leave for the next frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::simulation {
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

struct HeldKey {
  KeyEvent event;
  double emitted = 0;  // running time of its last emission
};

struct CouplingRepair {
  std::uint64_t train = 0;
  std::uint64_t car = 0;
  std::uint8_t end = 0;
  float seconds_left = 0;
  std::uint32_t car_id = 0;  // the car at `car` when the repair began
};

struct FrameState {
  double running_time = 0;  // sum of all frame times
  float frame_time = 0;     // of the last update
  glm::vec3 eye{0.0f};
  glm::vec3 viewpoint{0.0f};                    // where the lights are seen from
  glm::vec3 camera_forward{0.0f, 0.0f, -1.0f};  // as the frame left the camera
  bool has_eye = false;
  // Where the engineer's update left the camera in the cab; empty when he is not in it. A camera
  // that is elsewhere when the trains are drawn (a capture's, a free look) sees the cab car from
  // outside.
  std::optional<glm::vec3> cab_eye;
  std::vector<HeldKey> held_keys;
  bool keys_were_live = false;
  // The driven car's DLL cab values of the step before, which the cab's part poses blend from.
  std::vector<float> dll_switch_values;   // by link id
  std::vector<float> dll_display_values;  // by display id
  std::int64_t dll_ids_car = -1;
  std::optional<CouplingRepair> coupling_repair;
  std::optional<std::uint64_t> uncouple_before;  // a car index, from the trains window
  // The step's lists of trains, kept for their storage.
  std::vector<simulation::Train*> placed_trains;
  std::vector<simulation::Train*> all_trains;
};

// The frame's events, then every held key emitted again once `delay` seconds have passed since
// its last emission. A press is held from now on; any event ends an earlier hold of its key.
std::vector<KeyEvent> repeat_keys(std::span<const KeyEvent> events, std::vector<HeldKey>& held, double now,
                                  double delay);

// A whole-number setting within lo..hi: a longer number saturates, a text that is no number
// gives 0 (then kept within lo..hi), an absent one `absent`.
std::int32_t integer_setting(const std::optional<std::string>& text, std::int32_t absent, std::int32_t lo,
                             std::int32_t hi);

// The frame time (capped at 0.25 s) added to the accumulator; the number of 0.05 s steps now due
// is taken off it again. A time that is not a number, or negative, adds nothing.
std::uint32_t collect_steps(double& accumulator, float dt);

}  // namespace tarvelo::viewer
