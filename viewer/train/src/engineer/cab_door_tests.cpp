// Doors lead where their "connects" names say, either of the two.
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"

#include <cmath>
#include <string>

#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

template <typename Test>
bool either_name(const CabView& cab, std::size_t door, Test&& test) {
  // Names are lower-cased before the test, so the tests below compare with lower-case text only; a
  // door without names passes none of them.
  for (const std::string& name : cab.interior.doors[door].connects)
    if (test(core::to_lower_ascii(name))) return true;
  return false;
}

}  // namespace

// Six zeros count as no opening given; a single non-zero number is enough for one.
bool door_has_opening(const CabView& cab, std::size_t door) {
  const auto& n = cab.interior.doors[door].plane.numbers;
  for (const float v : n)
    if (v != 0.0f) return true;
  return false;
}

bool door_leads_outside(const CabView& cab, std::size_t door) {
  return either_name(cab, door, [](const std::string& n) { return n == "exterior"; });
}

bool door_leads_to_wagon(const CabView& cab, std::size_t door) {
  return either_name(cab, door, [](const std::string& n) { return formats::is_wagon_object_name(n); });
}

bool door_leads_onto_car(const CabView& cab, std::size_t door) {
  return either_name(cab, door, [](const std::string& n) { return n == "ext_wag"; });
}

glm::vec3 door_centre(const CabView& cab, std::size_t door) {
  const auto& d = cab.interior.doors[door];
  // The opening's middle is preferred, and the door's own position serves only when all six
  // numbers are zero.
  if (door_has_opening(cab, door)) {
    const auto& n = d.plane.numbers;
    return {(n[0] + n[3]) / 2.0f, (n[1] + n[4]) / 2.0f, (n[2] + n[5]) / 2.0f};
  }
  return {d.position[0], d.position[1], d.position[2]};
}

glm::vec3 door_outward(const CabView& cab, std::size_t door) {
  const glm::vec3 c = door_centre(cab, door);
  // Being more than 0.3 m off the centre line decides for a side door, however far along the cab
  // it lies: a centre at x = -1.4 gives (-1, 0, 0), while x = 0.1, z = -3 gives (0, 0, -1).
  if (std::abs(c.x) > 0.3f) return {c.x > 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
  return {0.0f, 0.0f, c.z >= 0 ? 1.0f : -1.0f};
}

}  // namespace tarvelo::viewer
