// The engineer's modes and where each puts his eye in the cab.
#include <utility>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_floors.h"

namespace tarvelo::viewer {
namespace {

// Sets the engineer's state for each mode and works out from it where his eye is in the cab. The
// methods that change the mode also settle view_anchored, which anchor_view later reads to choose
// between a fixed forward view and one that follows the camera. eye_in_cab tests the seated cases
// in a fixed order, head out, seat, desk, then chair, so several flags may be set and the first
// one decides.
glm::vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// A cab without interior planes has eyes a little lower: its floor is guessed, not walked.
float eye_above_feet(const CabView& cab, float eye_height) {
  // An eye height of 1.7 becomes 1.445 in such a cab.
  return cab.interior.planes.empty() ? 0.85f * eye_height : eye_height;
}

// The window he leans out of from his chair or seat, when it exists and can be opened.
std::optional<std::size_t> window_of(const CabView& cab, const EngineerState& e) {
  const auto& interior = cab.interior;
  const std::string* name = nullptr;
  if (e.in_seat && e.seat < interior.seats.size()) name = &interior.seats[e.seat].head_out_window;
  if (!e.in_seat && e.chair < interior.chairs.size()) name = &interior.chairs[e.chair].head_out_window;
  if (!name || name->empty()) return std::nullopt;
  const auto window = cab.window_by_name(*name);
  // A window that cannot be opened counts as none, so he is never offered it to lean out of.
  if (!window || !interior.windows[*window].can_be_opened) return std::nullopt;
  return window;
}

}  // namespace

const char* engineer_mode_word(std::uint8_t mode) {
  switch (mode) {
    case kEngineerSeated:
      return "seated";
    case kEngineerStanding:
      return "standing";
    case kEngineerOnGround:
      return "outside";
    default:
      return "off";
  }
}

void Engineer::reset() {
  mode = kEngineerOff;
  in_seat = false;
  view_anchored = false;
  prompt.clear();
  path.stop();
  fall_speed = 0;
}

void Engineer::sit(std::size_t in_chair) {
  mode = kEngineerSeated;
  chair = in_chair;
  in_seat = false;
  head_out = false;
  at_desk = false;
  head_offset = head_target = glm::vec3(0.0f);
  blend = 1;
  view_anchored = false;
}

// A chair index out of range seats him instead of standing him up; eye_in_cab then falls back to
// cab.seat for the same index.
void Engineer::stand_at(const CabView& cab, std::size_t at_chair) {
  if (at_chair < cab.interior.chairs.size()) {
    mode = kEngineerStanding;
    chair = at_chair;
    position = settle_on_floor(cab, vec(cab.interior.chairs[at_chair].pos3));
  } else {
    mode = kEngineerSeated;
    chair = at_chair;
    in_seat = false;
    at_desk = false;
    head_offset = head_target = glm::vec3(0.0f);
  }
  blend = 1;
  view_anchored = false;
  head_out = false;
}

void Engineer::place_outside(glm::vec3 point) {
  mode = kEngineerOnGround;
  position = point;
  blend = 1;
  head_out = false;
  view_anchored = true;
  path.stop();
  fall_speed = 0;
  ground.reset();
}

// The place must be a valid index into standing_places. Its number is stored as chair afterwards,
// since stand_inside leaves chair alone.
void Engineer::stand_at_place(const CabView& cab, std::size_t place) {
  stand_inside(cab, cab.standing_places[place]);
  chair = place;
}

// Reading empties the request, so a move is handed out once and not repeated on the next update.
PendingMove Engineer::take_pending() { return std::exchange(pending, PendingMove{}); }

std::optional<std::size_t> Engineer::take_pass_door() { return std::exchange(pass_door, std::nullopt); }

void Engineer::stand_inside(const CabView& cab, glm::vec3 point) {
  mode = kEngineerStanding;
  if (cab.interior.planes.empty()) {
    // Without planes the floor comes from settle_on_floor. With planes, the floor is sought from
    // 0.4 of his eye height above the point (0.68 for 1.7), then the nearest floor point is tried,
    // and failing both he is put at the point itself.
    position = settle_on_floor(cab, point);
  } else if (const PlaneFloor f = plane_floor(cab, point.x, point.z, point.y + 0.4f * eye_height);
             f.kind != PlaneFloor::kNone) {
    position = glm::vec3(point.x, f.height, point.z);
  } else if (const auto near =
                 nearest_floor_point(cab, point.x, point.z, point.y + 0.4f * eye_height, 0.6f)) {
    position = *near;
  } else {
    position = point;
  }
  path.stop();
  fall_speed = 0;
  head_out = false;
  at_desk = false;
  blend = 1;
  // Makes the next anchor_view take its offset from the camera afresh, since the old one may
  // belong to another frame.
  reanchor_view = true;
  view_anchored = true;
}

void Engineer::shift(glm::vec3 offset) {
  // Only on the ground is his position outside any car's frame, so only then does an offset of the
  // world concern him.
  if (mode != kEngineerOnGround) return;
  position += offset;
  // The ground is a bare height, so it takes only the offset's y.
  if (ground) *ground += offset.y;
  path.shift(offset);
}

void Engineer::anchor_view(float camera_yaw, float camera_pitch, float car_yaw) {
  if (reanchor_view) {
    // With the camera at 2.0 and the car at 0.5 the offset is 1.5. Later calls add only the
    // camera's own turning, so a turn of the car does not change the offset.
    yaw_offset = camera_yaw - car_yaw;
    pitch = camera_pitch;
    reanchor_view = false;
  } else if (view_anchored) {
    yaw_offset += camera_yaw - last_yaw;
    pitch = camera_pitch;
  } else {
    yaw_offset = 0;
    pitch = -0.05f;
  }
}

glm::vec3 Engineer::eye_in_cab(const CabView& cab) const {
  const auto& interior = cab.interior;
  if (mode == kEngineerSeated) {
    if (head_out) {
      // If the window is gone the code falls through to his seat, desk or chair.
      if (const auto window = window_of(cab, *this)) return vec(interior.windows[*window].head_out_position);
    }
    if (in_seat) {
      const glm::vec3 sitting = seat < interior.seats.size() ? vec(interior.seats[seat].pos2) : cab.seat;
      return sitting + glm::vec3(0.0f, seated_height, 0.0f) + head_offset;
    }
    // At the desk the mode is still seated, but the eye is at standing height above desk_point.
    if (at_desk) return desk_point + glm::vec3(0.0f, eye_above_feet(cab, eye_height), 0.0f) + head_offset;
    const glm::vec3 sitting = chair < interior.chairs.size() ? vec(interior.chairs[chair].pos1) : cab.seat;
    return sitting + glm::vec3(0.0f, seated_height, 0.0f) + head_offset;
  }
  return position + glm::vec3(0.0f, eye_above_feet(cab, eye_height), 0.0f);
}

}  // namespace tarvelo::viewer
