#pragma once
// What the per-frame update keeps from one frame to the next: its clocks, where the camera was,
// the keys held for the DLLs, and the step's lists of trains.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/frame/frame_state.h"

namespace tarvelo::simulation {
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class TrainFrame {
 public:
  // A frame begins, `dt` seconds after the last, with the camera at `eye`.
  void begin(glm::vec3 eye, float dt) {
    eye_ = eye;
    has_eye_ = true;
    frame_time_ = dt;
  }
  float frame_time() const { return frame_time_; }
  // The sum of the frame times of the frames that ran the trains.
  double running_time() const { return running_time_; }
  void run(float dt) { running_time_ += dt; }
  // The time since the last simulation step.
  double step_time() const { return step_time_; }
  // The simulation steps that `dt` more seconds make due.
  std::uint32_t collect_steps(float dt) { return viewer::collect_steps(step_time_, dt); }
  // New trains: their first step is a whole step away.
  void restart_steps() { step_time_ = 0; }
  glm::vec3 eye() const { return eye_; }
  bool has_eye() const { return has_eye_; }

  // Where the engineer's update left the camera in the cab; empty when he is not in it. A camera
  // that is elsewhere when the trains are drawn (a capture's, a free look) sees the cab car from
  // outside.
  const std::optional<glm::vec3>& cab_eye() const { return cab_eye_; }
  void set_cab_eye(std::optional<glm::vec3> eye) { cab_eye_ = eye; }
  // Which way the frame left the camera, and where the lights are seen from.
  glm::vec3 camera_forward() const { return camera_forward_; }
  glm::vec3 viewpoint() const { return viewpoint_; }
  void look(glm::vec3 forward, glm::vec3 viewpoint) {
    camera_forward_ = forward;
    viewpoint_ = viewpoint;
  }

  // The frame's key events, then every held key emitted again once `delay` seconds have passed.
  std::vector<KeyEvent> repeat_keys(std::span<const KeyEvent> events, double now, double delay) {
    return viewer::repeat_keys(events, held_keys_, now, delay);
  }
  // The keys went to the DLLs this frame, or not: none is held while they do not.
  bool keys_were_live() const { return keys_were_live_; }
  void set_keys_live(bool live) {
    if (!live) held_keys_.clear();
    keys_were_live_ = live;
  }

  // The step's lists of trains, emptied for it; kept for their storage.
  std::vector<simulation::Train*>& empty_all_trains() {
    all_trains_.clear();
    return all_trains_;
  }
  std::vector<simulation::Train*>& empty_placed_trains() {
    placed_trains_.clear();
    return placed_trains_;
  }

  // The seams by which tests put the camera somewhere, or take it away, without a frame.
  void set_eye_for_tests(glm::vec3 eye) { eye_ = eye; }
  void forget_eye_for_tests() { has_eye_ = false; }
  // The seam by which tests and the benchmarks stand between two steps.
  void set_step_time_for_tests(double seconds) { step_time_ = seconds; }

 private:
  double running_time_ = 0;
  float frame_time_ = 0;
  double step_time_ = 0;
  glm::vec3 eye_{0.0f};
  bool has_eye_ = false;
  std::optional<glm::vec3> cab_eye_;
  glm::vec3 camera_forward_{0.0f, 0.0f, -1.0f};
  glm::vec3 viewpoint_{0.0f};
  std::vector<HeldKey> held_keys_;
  bool keys_were_live_ = false;
  std::vector<simulation::Train*> placed_trains_;
  std::vector<simulation::Train*> all_trains_;
};

}  // namespace tarvelo::viewer
