/*
 * Plays a capture run's scripted steps against a scene: each frame turns the options that are due
 * into key requests or direct scene calls, at set fractions of `capture_at`. Steps leave marks
 * behind (a frame number, a flag or a counter), which keep them in their turn when frames are
 * slow, and the pending check reads the same marks to tell whether work is left. That check uses
 * the time and frame of the latest `run`, so it belongs after it. The other functions write the
 * outcome as report lines and take the camera's place from the options.
 */
#include "tarvelo/viewer/shell/capture/capture_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/viewer/shell/views/view_saving.h"

namespace tarvelo::viewer {

namespace {

// The 1 as fourth component lets the pose's translation count: the result is a point, not a
// direction.
glm::vec3 transformed(const glm::mat4& pose, float x, float y, float z) {
  return glm::vec3(pose * glm::vec4(x, y, z, 1.0f));
}

}  // namespace

void CaptureScript::run(double t, ViewerScene& scene, SceneInput& input, float width, float height) {
  const WindowOptions& o = options_;
  const double T = double(o.capture_at);
  // Must come before the steps: `after` compares their stored frames with this one, and 0 stands
  // for a step not yet made.
  ++frame_;
  t_ = t;
  // A step that builds on an earlier one waits for a frame after it, whose update took it in: a
  // slow frame must not fold the key that opens the car menu and the choice in it into one.
  const auto after = [this](std::uint64_t frame) { return frame != 0 && frame < frame_; };
  // Restarts the settling time that `steps_pending` waits out.
  const auto acted = [this, t] {
    last_step_frame_ = frame_;
    last_step_t_ = t;
  };

  if (!step1_frame_ && t >= 0.5 * T) {
    step1_frame_ = frame_;
    if (o.capture_cab || o.capture_menu) acted();
    if (o.capture_cab) scene.view_driven_cab();
    if (o.capture_menu) input.keys.ask("car_menu");
  }
  // With a `capture_menu` of 0 or less only the key is asked for: this step never comes, nor do
  // the further choices that wait for it.
  if (after(step1_frame_) && !step2_frame_ && o.capture_menu && *o.capture_menu > 0 && t >= 0.6 * T) {
    step2_frame_ = frame_;
    acted();
    scene.open_car_menu(std::uint64_t(*o.capture_menu));
  }
  // Each further choice takes two steps, an even one for the key and an odd one for the entry.
  // With two choices and a `capture_at` of 10 they fall due at 6.5, 7.25, 8 and 8.75 s. An empty
  // list fails the count check, so the division by n is never reached.
  if (const std::size_t n = o.capture_menu_more.size();
      after(step2_frame_) && menu_step_ < 2 * n && (menu_step_ == 0 || after(menu_frame_))) {
    const std::size_t i = menu_step_ / 2;
    const double at = 0.65 + (double(i) + (menu_step_ % 2 ? 0.5 : 0.0)) * 0.3 / double(n);
    if (t >= at * T) {
      if (menu_step_ % 2)
        scene.open_car_menu(std::uint64_t(o.capture_menu_more[i]));
      else
        input.keys.ask("car_menu");
      menu_frame_ = frame_;
      acted();
      ++menu_step_;
    }
  }
  if (o.capture_inspect && inspect_phase_ < 2 && t >= 0.5 * T &&
      (inspect_phase_ == 0 || after(inspect_frame_))) {
    if (inspect_phase_ == 0) {
      input.keys.ask("inspector");
    } else {
      // The click goes to the centre in both coordinate forms: (0, 0) normalised and, at 1280 x
      // 720, pixel (640, 360).
      input.cursor_in_window = true;
      input.cursor_ndc_x = 0.0f;
      input.cursor_ndc_y = 0.0f;
      input.cursor_x = width / 2;
      input.cursor_y = height / 2;
      input.clicked = true;
    }
    inspect_frame_ = frame_;
    acted();
    ++inspect_phase_;
  }
  if (o.capture_uncouple && !uncoupled_ && t >= 0.6 * T) {
    uncoupled_ = true;
    acted();
    scene.uncouple_at(*o.capture_uncouple);
  }
  if (o.capture_passage) {
    if (!passage_ && t >= 0.3 * T) {
      passage_ = true;
      acted();
      scene.test_passage(*o.capture_passage);
    }
    // Asked for again in each frame of the span, 6 to 7.5 s with a `capture_at` of 10, as a
    // request goes into one frame's input.
    if (passage_ && t >= 0.6 * T && t < 0.75 * T) {
      acted();
      input.keys.ask("walk_forward");
    }
  }
  // Three steps for each entry, the last asking for both keys at once. Two entries with a
  // `capture_at` of 10 give 3, 4 and 5 s, then 6, 7 and 8 s.
  if (const std::size_t n = o.capture_board.size();
      board_step_ < 3 * n && (board_step_ == 0 || after(board_frame_))) {
    const std::size_t j = board_step_ / 3, s = board_step_ % 3;
    if (t >= (0.3 + 0.6 / double(n) * (double(j) + double(s) / 3.0)) * T) {
      if (s == 0) scene.test_boarding(o.capture_board[j]);
      if (s > 0) input.keys.ask("enter");
      if (s == 2) input.keys.ask("ctrl_enter");
      board_frame_ = frame_;
      acted();
      ++board_step_;
    }
  }
  // Repeated every frame and not recorded as a step, so it never holds the capture back.
  if (o.capture_ok) scene.confirm_message();
  // A report comes after the driving, as a player reports once he stands where he was sent.
  if (o.capture_report && t >= 0.5 * T && t - last_report_ >= 2.0 &&
      (o.capture_driving.empty() || driving_done_)) {
    last_report_ = t;
    acted();
    scene.report_activity();
  }
  if (o.capture_tape && !tape_ && t >= 0.2 * T) {
    tape_ = true;
    tape_t_ = t;
    acted();
    input.keys.ask("tape");
    input.keys.ask("tape_window");
  }
  if (!o.capture_driving.empty() && !driving_done_) {
    acted();
    // The report check stands above this, so a report waiting for the driving follows in the next
    // frame at the earliest.
    driving_done_ = !scene.capture_driving(o.capture_driving, input);
  }
  if (o.capture_drive && !driven_ && t >= 0.8 * T) {
    driven_ = true;
    acted();
    scene.drive_train(*o.capture_drive);
  }
  // The cab is viewed at once: a switch may follow in the frame of step 1. A switch due at the
  // capture time or after it is never made, however long the capture waits for the others.
  while (step1_frame_ && switch_index_ < o.capture_switches.size() &&
         t >= 0.5 * T + 0.5 * double(switch_index_) && 0.5 * T + 0.5 * double(switch_index_) < T) {
    // Overdue switches are made up in one frame: with a `capture_at` of 10, a frame at 6.1 s after
    // one at 5.2 s makes those due at 5.5 and 6 s.
    const CaptureSwitch& entry = o.capture_switches[switch_index_++];
    acted();
    scene.set_cab_switch(entry.control, std::uint32_t(entry.value));
  }
}

// These conditions have to match those in `run`: a step counted here that `run` never makes would
// stay pending for good. That is why the last line leaves out switches due at or after the capture
// time.
bool CaptureScript::steps_pending() const {
  const WindowOptions& o = options_;
  const double T = double(o.capture_at);
  // What the last step set going (a DLL taking a switch over its steps) has some of the scene's
  // time to show.
  if (last_step_frame_ != 0 && (last_step_frame_ == frame_ || t_ < last_step_t_ + kStepSettles)) return true;
  if (!step1_frame_ && (o.capture_cab || o.capture_menu || !o.capture_switches.empty())) return true;
  if (o.capture_menu && *o.capture_menu > 0 && (!step2_frame_ || menu_step_ < 2 * o.capture_menu_more.size()))
    return true;
  if (o.capture_inspect && inspect_phase_ < 2) return true;
  if ((o.capture_uncouple && !uncoupled_) || (o.capture_passage && (!passage_ || t_ < 0.75 * T))) return true;
  if (o.capture_report && last_report_ < 0.0) return true;
  if (board_step_ < 3 * o.capture_board.size() || (o.capture_drive && !driven_)) return true;
  if (!o.capture_driving.empty() && !driving_done_) return true;
  if (o.capture_tape && (!tape_ || t_ < tape_t_ + kTapeRolls)) return true;
  return switch_index_ < o.capture_switches.size() && 0.5 * T + 0.5 * double(switch_index_) < T;
}

// A control for which the scene returns no state gets no line.
std::string CaptureScript::switch_report(const ViewerScene& scene) const {
  std::ostringstream out;
  for (const CaptureSwitch& entry : options_.capture_switches)
    if (const auto state = scene.cab_switch_state(std::uint32_t(entry.control)))
      out << "cab switch " << entry.control << ": asked " << entry.value << ", State " << state->first
          << ", SetState " << state->second << "\n";
  return out.str();
}

std::string CaptureScript::scene_report(const ViewerScene& scene) const {
  std::ostringstream out;
  if (const std::string world = scene.stats_line(); !world.empty()) out << "world: " << world << "\n";
  if (options_.capture_menu) out << "car menu: " << scene.car_menu_report() << "\n";
  if (options_.capture_inspect) out << "inspector: " << scene.inspector_report() << "\n";
  if (options_.capture_tape) out << "tape window: " << scene.tape_report() << "\n";
  out << scene.capture_report();
  for (const std::string& text : scene.screen_messages()) out << "screen message: " << text << "\n";
  return out.str();
}

// When `capture_camera` is set but the car has no pose, no focus point is given; the initial view
// is not tried instead.
void capture_focus(const WindowOptions& options, const ViewerScene& scene, const ViewerCamera& camera,
                   SceneInput& input) {
  if (const auto& c = options.capture_camera) {
    if (const auto pose = scene.car_view_pose(options.capture_car)) {
      input.focus_point = transformed(*pose, (*c)[0], (*c)[1], (*c)[2]);
      input.has_focus_point = true;
    }
  } else if (options.initial_view) {
    // The view is applied to a copy, so the real camera stays where it is.
    ViewerCamera viewed = camera;
    apply_view(*options.initial_view, scene.world_origin(), viewed);
    input.focus_point = viewed.eye();
    input.has_focus_point = true;
  }
}

void capture_camera(const WindowOptions& options, const ViewerScene& scene, ViewerCamera& camera) {
  if (const auto& c = options.capture_camera) {
    const auto pose = scene.car_view_pose(options.capture_car);
    if (!pose) return;
    const glm::vec3 eye = transformed(*pose, (*c)[0], (*c)[1], (*c)[2]);
    const glm::vec3 look = transformed(*pose, (*c)[3], (*c)[4], (*c)[5]);
    const glm::vec3 d = glm::normalize(look - eye);
    camera.flying = true;
    camera.fly_position = eye;
    // Looking down gives a positive pitch: a direction with y = -0.5 yields 30 degrees. Rounding
    // can push a unit vector's component just past 1, where asin would return NaN, hence the
    // clamp.
    camera.pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f));
    camera.yaw = std::atan2(-d.x, -d.z);
  } else if (options.initial_view) {
    apply_view(*options.initial_view, scene.world_origin(), camera);
  }
}

}  // namespace tarvelo::viewer
