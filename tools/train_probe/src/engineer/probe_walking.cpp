/*
 * Puts the engineer somewhere, runs the view's update frame by frame with chosen keys, and reads
 * back where he and the camera ended up. The placing requests act on the view's engineer directly,
 * while walk and press go through the same update call with a key set of their own, so the
 * context's keys for the next update stay untouched. State lives in the view and the camera, and a
 * later request sees what an earlier one left. Geometry and ground builds run in the background,
 * so settle belongs between placing him and relying on what surrounds him.
 */
#include "engineer/probe_walking.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::tools::train_probe {
namespace {

// Both the length handed to the view's update and the divisor that turns walk's seconds into a
// frame count, so the two cannot drift apart.
constexpr float kFrame = 0.02f;  // s a walking frame lasts

std::string point(const glm::vec3& p) { return fixed3(p.x) + " " + fixed3(p.y) + " " + fixed3(p.z); }

// Reads three fields from index first on. None means too few fields, one that does not read, or a
// value that is not finite. Fields after the third are ignored, so callers check the exact count
// themselves.
std::optional<glm::vec3> point_at(const Fields& f, std::size_t first) {
  if (f.size() < first + 3) return std::nullopt;
  glm::vec3 p;
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> v = read_number(f[first + static_cast<std::size_t>(i)]);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    p[i] = static_cast<float>(*v);
  }
  return p;
}

// One frame of the view's update with these keys.
void frame(ProbeContext& c, const viewer::SceneInput& keys) {
  c.models.update(1);
  c.view.update(keys, c.camera, kFrame, c.models, nullptr);
}

// A mode without a case of its own reads as "off".
const char* mode_word(std::uint8_t mode) {
  switch (mode) {
    case viewer::kEngineerSeated:
      return "seated";
    case viewer::kEngineerStanding:
      return "standing";
    case viewer::kEngineerOnGround:
      return "on_ground";
    case viewer::kEngineerOnCar:
      return "on_car";
    default:
      return "off";
  }
}

}  // namespace

std::string foot(ProbeContext& c, const Fields& f) {
  const auto p = f.size() == 4 ? point_at(f, 1) : std::nullopt;
  if (!p) return "error usage: foot X Y Z";
  c.view.engineer.place_outside(*p);
  return "ok";
}

std::string sit(ProbeContext& c, const Fields& f) {
  const auto chair = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!chair) return "error usage: sit N";
  // The view is switched to the driven cab before the test, so the request can change the view
  // even when it answers with an error.
  c.view.view_driven_cab();
  if (!c.view.cabs.driven()) return "error no cab";
  c.view.engineer.sit(static_cast<std::size_t>(*chair));
  return "ok";
}

std::string stand(ProbeContext& c, const Fields& f) {
  const auto p = f.size() == 4 ? point_at(f, 1) : std::nullopt;
  if (!p) return "error usage: stand X Y Z";
  // The point only has a meaning relative to a cab, so a cab must be in view first; foot needs
  // none.
  const viewer::CabView* cab = c.view.viewed_cab_view();
  if (!cab) return "error no cab";
  c.view.engineer.stand_inside(*cab, *p);
  return "ok";
}

std::string face(ProbeContext& c, const Fields& f) {
  const auto p = f.size() == 4 ? point_at(f, 1) : std::nullopt;
  if (!p) return "error usage: face X Y Z";
  const glm::vec3 d = *p - c.camera.eye();
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negated comparison so that a length that is not a number is refused as well as
  // zero. The division below needs a positive length.
  if (!(length > 0)) return "error the point is the eye";
  // Yaw 0 looks along -Z: a point straight ahead at d = (0, 0, -5) gives atan2(0, 5) = 0, and one
  // at d = (5, 0, 0) gives about -1.571.
  c.camera.yaw = std::atan2(-d.x, -d.z);
  // A point above the eye gives a negative pitch: d = (0, 3, -4) has length 5 and gives
  // asin(-0.6), about -0.644. The clamp keeps a quotient that rounding pushed just past 1 from
  // turning into a value that is not a number.
  c.camera.pitch = std::asin(std::clamp(-d.y / length, -1.0f, 1.0f));
  c.camera.target = c.camera.eye() + c.camera.forward() * c.camera.distance;
  return "ok";
}

std::string walk(ProbeContext& c, const Fields& f) {
  const auto seconds = f.size() == 3 ? read_number(f[2]) : std::nullopt;
  // The negated comparison also refuses a value that is not a number. The upper limit of an hour
  // bounds the loop below at 180000 frames.
  if (!seconds || !(*seconds >= 0) || *seconds > 3600) return "error usage: walk KEYS S";
  viewer::SceneInput keys;
  // "-" stands for no keys, since an empty field cannot be written in a request split at blanks.
  // The engineer then gets frames in which he is only left to himself.
  if (f[1] != "-") {
    for (const char k : f[1]) {
      switch (k) {
        case 'u':
          keys.keys.ask("walk_forward");
          break;
        case 'd':
          keys.keys.ask("walk_back");
          break;
        case 'l':
          keys.keys.ask("walk_left");
          break;
        case 'r':
          keys.keys.ask("walk_right");
          break;
        case 's':
          keys.keys.shift = true;
          break;
        case 'e':
          keys.keys.ask("walk_slower");
          break;
        default:
          // The letters are read in full before a frame runs, so a bad one leaves the engineer
          // where he was.
          return "error no key " + std::string(1, k);
      }
    }
  }
  // Rounded to the nearest whole frame: 0.5 s gives 25, 0.03 s gives 2 and 0.005 s gives 0, which
  // still answers "walked 0". The same keys are held in each frame.
  const auto frames = static_cast<std::uint64_t>(std::llround(*seconds / kFrame));
  for (std::uint64_t i = 0; i < frames; ++i) frame(c, keys);
  return "walked " + std::to_string(frames);
}

std::string press(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: press enter|ctrl_enter|shift_enter|num0|num1";
  viewer::SceneInput keys;
  const std::string_view k = f[1];
  // These two words are also the names the view knows the keys by, so they pass through as they
  // are. Shift is a flag beside the key, so shift_enter is "enter" with that flag set.
  if (k == "enter" || k == "ctrl_enter") {
    keys.keys.ask(k);
  } else if (k == "shift_enter") {
    keys.keys.ask("enter");
    keys.keys.shift = true;
  } else if (k == "num0") {
    keys.keys.ask("open_window");
  } else if (k == "num1") {
    keys.keys.ask("lean_out");
  } else {
    return "error usage: press enter|ctrl_enter|shift_enter|num0|num1";
  }
  // A single frame, so the key counts as asked for once and is gone in the next request.
  frame(c, keys);
  return "walked 1";
}

std::string settle(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: settle";
  // A steady clock is used so that a change of the system time cannot stretch or cut the 20
  // seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    bool waiting = false;
    // Looked up anew on each round. With no cab in view only the ground builds are waited for. The
    // poll comes first because it may take over a finished result; the task then decides whether
    // there is still something to wait for.
    if (viewer::CabView* cab = c.view.viewed_cab_view())
      waiting = !cab->poll_geometry() && cab->geometry_task.valid();
    if (c.view.ground.builds_running()) waiting = true;
    if (!waiting) return "settled";
    // Tested after the work itself, so builds that are done are reported as settled even at the
    // deadline. "pending" is an answer, not an error, and the caller may ask again.
    if (std::chrono::steady_clock::now() >= until) return "pending";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string engineer(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: engineer";
  const viewer::Engineer& e = c.view.engineer;
  // The car is printed as 0 when he walks on none, so read it together with the mode word.
  return std::string("engineer ") + mode_word(e.state().mode) + " " + point(e.state().position) + " fall " +
         fixed3(e.state().fall_speed) + " blocked " + (e.state().blocked ? "1" : "0") + " car " +
         std::to_string(c.view.engineer_walk.walk_car().value_or(0));
}

std::string eye(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: eye";
  return "eye " + point(c.camera.eye()) + " " + fixed3(c.camera.yaw) + " " + fixed3(c.camera.pitch);
}

std::string prompt(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: prompt";
  // The engineer's own prompt wins; the boarding prompt is shown only while his is empty.
  const std::string& shown = !c.view.engineer.state().prompt.empty() ? c.view.engineer.state().prompt
                                                                     : c.view.engineer_walk.boarding_prompt();
  return shown.empty() ? "prompt" : "prompt " + shown;
}

std::string board(ProbeContext& c, const Fields& f) {
  const auto car = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!car) return "error usage: board K";
  // The answer says that the request was read and the self-test was called, not how the test went.
  c.view.test_engineer(static_cast<std::size_t>(*car));
  return "ok";
}

std::string passage(ProbeContext& c, const Fields& f) {
  const auto car = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!car) return "error usage: passage K";
  c.view.test_passages(static_cast<std::size_t>(*car));
  return "ok";
}

std::string to_world(ProbeContext& c, const Fields& f) {
  // The count separates the two forms: "cab" needs exactly 5 fields, and a "cab" request of
  // another length falls through to the usage text below.
  if (f.size() == 5 && f[1] == "cab") {
    const auto p = point_at(f, 2);
    if (!p) return "error usage: to_world cab X Y Z | to_world car I K X Y Z";
    // The viewed cab's frame whatever the engineer's mode: the car's pose and the cab's turn.
    const viewer::CabView* cab = c.view.viewed_cab_view();
    const std::int64_t car = c.view.viewed_cab_car();
    // A negative car number means that no car is viewed. It must be ruled out before the cast
    // below, which would turn -1 into a huge index.
    if (!cab || c.view.units.empty() || car < 0) return "error no cab viewed";
    const viewer::TrainModel::CarPose pose =
        c.view.car_pose(c.view.player_unit(), static_cast<std::uint64_t>(car), false);
    if (!pose.valid) return "error the car has no pose";
    // Read from right to left: the point is turned from the cab's frame into the car's, then
    // placed in the world by the car's pose. The fourth component of 1 lets the translation take
    // part.
    return "world " + point(glm::vec3(pose.model * cab->orientation() * glm::vec4(*p, 1.0f)));
  }
  const char* usage = "error usage: to_world cab X Y Z | to_world car I K X Y Z";
  if (f.size() != 7 || f[1] != "car") return usage;
  const std::optional<std::uint64_t> unit = read_u64(f[2]), car = read_u64(f[3]);
  const std::optional<glm::vec3> p = point_at(f, 4);
  if (!unit || !car || !p) return usage;
  const std::uint64_t u = *unit, k = *car;
  // The unit index is tested first, since the second half already indexes the units with it.
  if (u >= c.view.units.size() || k >= c.view.units[u].cars.size()) return "error no such car";
  const viewer::TrainModel::CarPose pose = c.view.car_pose(c.view.units[u], k, false);
  if (!pose.valid) return "error the car has no pose";
  return "world " + point(glm::vec3(pose.model * glm::vec4(*p, 1.0f)));
}

}  // namespace tarvelo::tools::train_probe
