#pragma once
// The per-frame update's pieces that stand alone: keys held and repeated, a coupling under repair,
// whole-number settings and the fixed simulation steps a frame time makes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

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
