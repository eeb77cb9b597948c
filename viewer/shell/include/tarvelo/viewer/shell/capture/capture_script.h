#pragma once
// The scripted actions of a capture run: at fixed fractions of the capture time they call the
// scene's capture operations or set flags of the frame's input as if keys had been pressed, a step
// that builds on another one frame after it at the soonest; and the camera that a car pose or a
// loaded view holds in every frame.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/shell/window/window_options.h"

namespace tarvelo::viewer {

class CaptureScript {
 public:
  explicit CaptureScript(const WindowOptions& options) : options_(options) {}

  // The steps due `t` seconds after the capture clock, on the clock the scene runs on; called
  // every frame before the clock moves. The size is the framebuffer's, for the inspector's click
  // at its middle.
  void run(double t, ViewerScene& scene, SceneInput& input, float width = 0.0f, float height = 0.0f);
  // True while a step due before the capture time (the walk through the passage and the first
  // activity report among them) has not happened, or while the last step is younger than a frame
  // or than `kStepSettles` of the script's clock: the capture waits for a frame that shows its
  // effect.
  bool steps_pending() const;

  static constexpr double kStepSettles = 0.5;  // s
  // The tape writes a line a simulated second: the capture waits for two after the tape key.
  static constexpr double kTapeRolls = 2.0;  // s

  // "cab switch ..." lines of the asked switches that the scene knows.
  std::string switch_report(const ViewerScene& scene) const;
  // "world: ", then "car menu: ", "inspector: ", "tape window: " as the run asked for them.
  std::string scene_report(const ViewerScene& scene) const;

 private:
  const WindowOptions& options_;
  // Counted by `run`; the frames of the steps that others wait on (0: not yet), and of the last step.
  std::uint64_t frame_ = 0, last_step_frame_ = 0;
  double t_ = 0.0, last_step_t_ = 0.0;  // of the last `run` and of the last step
  double tape_t_ = 0.0;                 // of the tape key
  std::uint64_t step1_frame_ = 0, step2_frame_ = 0, menu_frame_ = 0, inspect_frame_ = 0, board_frame_ = 0;
  bool uncoupled_ = false, passage_ = false, tape_ = false, driven_ = false, driving_done_ = false;
  int inspect_phase_ = 0;       // 0 not yet, 1 pressed, 2 clicked
  std::size_t menu_step_ = 0;   // further car i, phase: even sets the key, odd opens the menu
  std::size_t board_step_ = 0;  // car j, phase s: 3 j + s
  std::size_t switch_index_ = 0;
  double last_report_ = -1e300;
};

// Before the scene's update: the focus point of the car's eye or of the loaded view.
void capture_focus(const WindowOptions& options, const ViewerScene& scene, const ViewerCamera& camera,
                   SceneInput& input);
// After the update: the camera flies at the car's eye looking at its look-at point, or keeps the
// loaded view however the scene moved it.
void capture_camera(const WindowOptions& options, const ViewerScene& scene, ViewerCamera& camera);

}  // namespace tarvelo::viewer
