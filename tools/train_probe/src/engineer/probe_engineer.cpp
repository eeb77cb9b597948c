// The probe's engineer requests.
#include "engineer/probe_engineer.h"

#include <charconv>
#include <cmath>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/train/engineer/body_sway.h"

namespace tarvelo::tools::train_probe {
namespace {

std::string point(const glm::vec3& p) { return fixed3(p.x) + " " + fixed3(p.y) + " " + fixed3(p.z); }

// The value is read as a double and refused when it is infinite or not a number, so the vectors
// built from it never start from such input. None also covers a field that does not read.
std::optional<float> number(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

// The probe's own spring, one per process like the view's.
viewer::BodySway& probe_sway() {
  // Built on the first sway request and kept until the process ends. Position and velocity
  // therefore carry over from one request to the next, and a series of steps should begin with a
  // reset to be repeatable.
  static viewer::BodySway spring;
  return spring;
}

// "+CODE" pressed or "-CODE" released.
std::optional<viewer::KeyEvent> key_event(std::string_view field) {
  // A sign alone is refused here, so the code below has at least one character to read.
  if (field.size() < 2 || (field[0] != '+' && field[0] != '-')) return std::nullopt;
  viewer::KeyEvent event;
  event.pressed = field[0] == '+';
  const char* end = field.data() + field.size();
  // The whole rest of the field must be the code: "+65" gives key 65 pressed, while "+65x" stops
  // before the end and is refused, as is a number too large for the key's type.
  const auto [rest, error] = std::from_chars(field.data() + 1, end, event.key);
  if (error != std::errc() || rest != end) return std::nullopt;
  return event;
}

}  // namespace

std::string terrain(ProbeContext& c, const Fields& f) {
  // The field count is tested before the fields are indexed. f[0] is the request's own word, so
  // the arguments start at f[1].
  const auto x = f.size() == 3 ? number(f[1]) : std::nullopt;
  const auto z = f.size() == 3 ? number(f[2]) : std::nullopt;
  if (!x || !z) return "error usage: terrain X Z";
  const std::optional<float> height = c.view.ground.terrain_height(c.view, glm::vec3(*x, 0.0f, *z));
  return height ? "terrain " + fixed3(*height) : "terrain none";
}

std::string sway(ProbeContext&, const Fields& f) {
  constexpr const char* usage = "error usage: sway reset|DT X Y Z";
  if (f.size() != 5) return usage;
  const bool reset = f[1] == "reset";
  const auto dt = number(f[1]);
  const auto x = number(f[2]);
  const auto y = number(f[3]);
  const auto z = number(f[4]);
  // A reset needs the three coordinates too. The word "reset" does not read as a number, so dt is
  // empty just for a reset and can choose the branch below.
  if ((!reset && !dt) || !x || !y || !z) return usage;
  viewer::BodySway& spring = probe_sway();
  if (dt) {
    spring.step(glm::vec3(*x, *y, *z), glm::vec3(0.0f), *dt);
  } else {
    spring.reset(glm::vec3(*x, *y, *z));
  }
  return "sway " + point(spring.position) + " " + point(spring.velocity);
}

std::string keyrep(ProbeContext& c, const Fields& f) {
  // These stay doubles, unlike the coordinates above, and go to the view unnarrowed.
  const auto now = f.size() >= 3 ? read_number(f[1]) : std::nullopt;
  const auto delay = f.size() >= 3 ? read_number(f[2]) : std::nullopt;
  if (!now || !delay) return "error usage: keyrep NOW DELAY EVENT...";
  std::vector<viewer::KeyEvent> events;
  for (std::size_t i = 3; i < f.size(); ++i) {
    // One bad event ends the request before the view sees the events read so far.
    const std::optional<viewer::KeyEvent> event = key_event(f[i]);
    if (!event) return "error bad key event " + std::string(f[i]);
    events.push_back(*event);
  }
  std::string out = "keyrep";
  // The answer lists what the view hands back, not what was sent, in the view's order. With no
  // events given the view is still asked.
  for (const viewer::KeyEvent& event : c.view.dll_key_events(events, *now, *delay))
    out += (event.pressed ? " +" : " -") + std::to_string(event.key);
  return out;
}

}  // namespace tarvelo::tools::train_probe
