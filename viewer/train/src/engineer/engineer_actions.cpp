// Enter and Ctrl+Enter on the engineer's target, and Num0 and Num1 at the window of his seat.
#include <array>

#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/cab_door_tests.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer {
namespace {

// Turns key presses into changes of the engineer's posture or of the cab's doors and windows.
// act_on_target branches on the target's kind and checks its index against the matching list
// before touching a chair, door or seat. Changes of posture glide the eye from a point read before
// anything is altered. Going out onto the car is not done here: it is left in pending for
// TrainEngineerFrame::carry_out.
glm::vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// A cab without interior planes has its floor only in its loaded shape.
glm::vec3 on_shape_floor(const CabView& cab, glm::vec3 point) {
  if (!cab.interior.planes.empty() || !cab.geometry) return point;
  // The lower ceiling goes first: for a point at height 2.0 the search covers 1.0 to 2.5, then 1.0
  // to 3.0. If neither finds a floor the point is kept.
  for (const float above : {0.5f, 1.0f}) {
    const CabFloor floor =
        cab.geometry->floor_under(point.x, point.z, point.y - 1.0f, point.y + above, cab.excluded_parts);
    if (floor.found) return {point.x, floor.height, point.z};
  }
  return point;
}

}  // namespace

void Engineer::lean_out_keys(CabView& cab, const EngineerKeys& keys) {
  if (mode != kEngineerSeated) return;
  const auto window = head_out_window(cab);
  if (!window) return;
  if (keys.num0 && !head_out) cab.toggle_window(*window);
  // Leaning out needs an open window, but coming back in does not.
  if (keys.num1 && (head_out || cab.window_open(*window))) {
    blend_from = eye_in_cab(cab);
    blend = 0;
    head_out = !head_out;
  }
}

void Engineer::act_on_target(CabView& cab, EngineerTarget target, const EngineerKeys& keys, float camera_yaw,
                             float car_yaw) {
  if (head_out || !(keys.enter || keys.ctrl_enter)) return;
  const auto& interior = cab.interior;
  const bool ctrl = keys.ctrl_enter;
  // Sitting down and standing up glide the eye from where it was.
  const glm::vec3 eye = eye_in_cab(cab);
  const auto glide = [&] {
    blend_from = eye;
    blend = 0;
  };
  const auto stand_up = [&](glm::vec3 point) {
    mode = kEngineerStanding;
    position = settle_on_floor(cab, point);
    in_seat = at_desk = head_out = false;
    head_offset = head_target = glm::vec3(0.0f);
    glide();
  };

  switch (target.kind) {
    case 1:
      if (mode != kEngineerSeated) return;
      // A seat is tested before Ctrl, so either key stands him up from it; on the chair only Ctrl
      // leaves the seated mode, while Enter alone switches at_desk.
      if (in_seat) {
        stand_up(seat < interior.seats.size() ? vec(interior.seats[seat].pos1) : position);
      } else if (ctrl) {
        stand_up(chair < interior.chairs.size() ? vec(interior.chairs[chair].pos3) : cab.seat);
      } else {
        at_desk = !at_desk;
        if (at_desk) {
          desk_point = on_shape_floor(
              cab, chair < interior.chairs.size() ? vec(interior.chairs[chair].pos2) : cab.seat);
          head_offset = head_target = glm::vec3(0.0f);
        }
        glide();
      }
      return;
    case 2:
      if (target.index >= interior.chairs.size()) return;
      sit(target.index);
      // This must follow sit, which sets blend to 1 and would cancel the glide.
      glide();
      return;
    case 3:
      if (target.index >= interior.doors.size()) return;
      if (ctrl && door_leads_onto_car(cab, target.index)) {
        // The door is opened before the move is asked for; with_door then makes carry_out look for
        // the exterior door of the same name.
        if (!cab.door_is_open(target.index)) cab.open_door(target.index);
        pending = {};
        pending.kind = 2;
        pending.index = target.index;
        pending.point = position;
        pending.with_door = true;
      } else {
        cab.toggle_door(target.index);
      }
      return;
    case 5: {
      if (target.index >= interior.doors.size()) return;
      const bool can_open = interior.doors[target.index].can_be_opened;
      if (ctrl || keys.shift) {
        // A door he cannot open himself lets him in only while it already stands open.
        if (!can_open && !cab.door_is_open(target.index)) return;
        step_inside_door(cab, target.index);
        // Keeps him looking where the camera looked: a camera yaw of 1.5 in a car at 0.5 gives an
        // offset of 1.0.
        yaw_offset = camera_yaw - car_yaw;
      } else if (can_open && !cab.door_fixed(target.index)) {
        cab.toggle_door(target.index);
      }
      return;
    }
    case 6:
      if (target.index >= interior.seats.size()) return;
      sit(chair);
      // Set after sit, which clears in_seat; chair keeps its value, so he still has a chair to go
      // back to.
      seat = target.index;
      in_seat = true;
      glide();
      return;
    case 7:
      cab.toggle_window(target.index);
      return;
    default:
      return;
  }
}

}  // namespace tarvelo::viewer
