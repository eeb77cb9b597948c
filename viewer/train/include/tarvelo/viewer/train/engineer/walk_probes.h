#pragma once
// The three questions the engineer's steps ask of the world around him: the floor under a point,
// whether a step is blocked, and what the walk boxes make of a step (a step up, a climb, a wall).
// The train view answers them from its walk world; tests answer them from hand-made worlds.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

struct BoxStep {
  glm::vec3 end{0.0f};
  bool on_top = false;           // the feet stand on a box
  std::vector<WalkPoint> climb;  // a climb path when not empty
};

class WalkProbes {
 public:
  virtual ~WalkProbes() = default;
  virtual std::optional<float> floor(glm::vec3 point) = 0;
  virtual bool blocked(glm::vec3 from, glm::vec3 to) = 0;
  virtual BoxStep box_step(glm::vec3 from, glm::vec3 to, float body_height) = 0;
};

}  // namespace tarvelo::viewer
