// The engineer's pace, as the 3D cab section sets it, and his size.
#include <algorithm>
#include <cmath>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {
namespace {

constexpr float kSlowest = 0.1f;  // m/s
constexpr float kFastest = 300.0f;

// A speed that is no number keeps the one there was.
float pace(float wanted, float kept) {
  return std::isnan(wanted) ? kept : std::clamp(wanted, kSlowest, kFastest);
}

}  // namespace

void Engineer::set_heights(std::optional<float> eye, std::optional<float> seated) {
  if (eye) eye_height = std::clamp(*eye, 1.2f, 2.3f);
  if (seated) seated_height = std::clamp(*seated, 0.4f, 1.4f);
}

void Engineer::set_speeds(float walk, float run) {
  walk_speed = pace(walk, walk_speed);
  run_speed = pace(run, run_speed);
}

}  // namespace tarvelo::viewer
