#pragma once
// The engineer's share of each frame, around his own update: the boarding prompt from the ground,
// the car he walks on, whether his settings were read, the camera's forward vector of the last
// frame, a one-shot look along a direction, and the moves his update asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::renderer {
class ModelLibrary;
}

namespace tarvelo::viewer {

class TrainModel;
struct SceneInput;
struct ViewerCamera;

class TrainEngineerFrame {
 public:
  // Whether the cab's sway ran in it.
  bool run(TrainModel& trains, const SceneInput& input, ViewerCamera& camera, float dt,
           renderer::ModelLibrary& models);
  // Into a car's interior from its exterior, out of the viewed cab onto its car, over a car's end
  // onto the next one, or an exterior door opened or shut.
  void carry_out(TrainModel& trains, const PendingMove& move);
  // The next frame turns the camera along `direction` once.
  void ask_look_along(const glm::vec3& direction) { look_along_ = direction; }

  const std::string& boarding_prompt() const { return boarding_prompt_; }
  std::optional<std::uint32_t> walk_car() const { return walk_car_; }
  const glm::vec3& last_camera_forward() const { return last_forward_; }
  const std::optional<glm::vec3>& look_along_request() const { return look_along_; }
  // The seam by which tests show a boarding prompt; the view never calls it.
  void set_boarding_prompt_for_tests(std::string prompt) { boarding_prompt_ = std::move(prompt); }

 private:
  std::string boarding_prompt_;
  std::optional<std::uint32_t> walk_car_;
  bool settings_read_ = false;
  glm::vec3 last_forward_{0.0f, 0.0f, -1.0f};
  std::optional<glm::vec3> look_along_;
};

}  // namespace tarvelo::viewer
