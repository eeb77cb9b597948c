#pragma once
// The mouse in the 3D cab: the control under the cursor this frame, the cursor at the last step of
// a DLL switch's drag, and a cab placement that replaces the car's pose.

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/cabs/cab_pick.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainCabPointer {
 public:
  // One frame's mouse: `eye` and `ray` in the local world, `cursor` in pixels at the RTS view's
  // scale; `shift` goes with the DLL switches' presses and drags. Clicks, drags and wheel steps go
  // to the locomotive DLLs or the native plug-in; the wheel over no control leans the seated
  // engineer.
  void handle(TrainModel& model, const glm::vec3& eye, const std::optional<glm::vec3>& ray, bool clicked,
              bool shift, float wheel, bool released, const glm::vec2& cursor, bool held);
  // The control under the cursor; null when none is.
  const CabPick* hovered() const { return hit_.found ? &hit_ : nullptr; }
  // The seam by which tests and the probe put the cursor over `pick` (none when it found nothing).
  void hover_for_tests(const CabPick& pick) { hit_ = pick; }
  // Forgets the control under the cursor and the placement, as when the train is left.
  void forget() {
    hit_ = {};
    fixed_pose_.reset();
  }
  // The seam by which tests place the cab there in place of the car's pose; none gives the pose
  // back.
  void place_cab_for_tests(const std::optional<glm::mat4>& placement) { fixed_pose_ = placement; }
  const glm::vec2& drag_cursor() const { return drag_cursor_; }

 private:
  CabPick hit_;
  glm::vec2 drag_cursor_{0.0f};
  std::optional<glm::mat4> fixed_pose_;
};

}  // namespace tarvelo::viewer
