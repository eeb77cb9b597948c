// The mouse in the 3D cab: the control under the cursor, clicks, drags and wheel steps handed to
// the locomotive DLLs or to the native plug-in, and the seated engineer leaning with the wheel.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// Turns mouse input into actions on the controls of the viewed cab. TrainCabPointer::handle first
// continues or ends a running switch drag, then carries the view ray into cab space to find the
// control it hits. The wheel works a controller or else leans the seated engineer. Clicks and
// wheel steps on a switch go to the plug-in if it drives the car, otherwise to the DLLs if they
// serve this cab; failing both, a message is shown. The hit and the last drag position are
// members, so they outlast the call.
constexpr float kReach = 4.0f;  // m the hand reaches from the eye

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Where the hovered switch's link chain ends: its index in the switch list, else its own.
std::size_t linked_switch(const formats::InteriorDetails& interior, std::size_t index) {
  // resolve_link gives a switch id, not a position, so the list is searched for it. The caller
  // must have checked that index is in range.
  const std::int32_t end = interior.resolve_link(interior.switches[index].id);
  for (std::size_t i = 0; i < interior.switches.size(); ++i)
    if (interior.switches[i].id == end) return i;
  return index;
}

}  // namespace

void TrainModel::handle_cab_input(const glm::vec3& eye, const std::optional<glm::vec3>& ray, bool clicked,
                                  bool shift, float wheel, bool released, const glm::vec2& cursor,
                                  bool held) {
  cab_pointer.handle(*this, eye, ray, clicked, shift, wheel, released, cursor, held);
}

void TrainCabPointer::handle(TrainModel& model, const glm::vec3& eye, const std::optional<glm::vec3>& ray,
                             bool clicked, bool shift, float wheel, bool released, const glm::vec2& cursor,
                             bool held) {
  TrainDlls& dlls = model.dlls;
  Engineer& engineer = model.engineer;
  // While a drag goes on nothing else is handled, and hit_ keeps its last value. Once the drag
  // ends, the call carries on and looks for the control under the cursor again.
  if (dlls.dragging()) {
    if (!held || released) {
      dlls.end_switch_drag();
    } else {
      // Only the movement since the previous call is passed on, so drag_cursor_ has to follow: x
      // going from 100 to 130 to 140 gives 30, then 10.
      dlls.drag_switch(cursor.x - drag_cursor_.x, cursor.y - drag_cursor_.y, shift);
      drag_cursor_ = cursor;
    }
    if (dlls.dragging()) return;
  }
  if (released) dlls.release_held_switch();

  // Cleared before the early returns below, so that no old hit stays behind when there is no ray
  // or the engineer is outside the cab.
  hit_ = {};
  const bool inside = engineer.in_cab();
  if (!ray || !inside) return;
  const std::int64_t car = model.viewed_cab_car();
  CabView* cab = model.viewed_cab_view();
  if (!cab || model.units.empty() || car < 0 ||
      static_cast<std::uint64_t>(car) >= model.player_unit().cars.size())
    return;
  const CarPose pose = model.car_pose(model.player_unit(), static_cast<std::uint64_t>(car), false);
  if (!pose.valid) return;

  // A placement that cannot be inverted, or a ray of no length, points at nothing.
  const glm::mat4 placement = fixed_pose_ ? *fixed_pose_ : pose.model * cab->orientation();
  const float ray_length = glm::length(*ray);
  // The negated comparison also turns away NaN, which a plain test for <= 0 would let through.
  if (!finite(placement) || !std::isfinite(ray_length) || !(ray_length > 0) ||
      !(std::fabs(glm::determinant(placement)) > 1e-12f))
    return;
  const glm::mat4 to_cab = glm::inverse(placement);
  const glm::vec3 cab_eye(to_cab * glm::vec4(eye, 1.0f));
  // A fourth component of 0 keeps the translation out of the direction, while the eye, a point,
  // takes 1. The result is normalised again because the placement may scale.
  const glm::vec3 carried(to_cab * glm::vec4(*ray / ray_length, 0.0f));
  const float carried_length = glm::length(carried);
  if (!std::isfinite(carried_length) || !(carried_length > 0)) return;
  const glm::vec3 cab_ray = carried / carried_length;

  hit_ = cab->control_at_ray(cab_eye, cab_ray, kReach);

  const formats::InteriorDetails& interior = cab->interior;
  const bool switch_hit = hit_.found && hit_.is_switch && hit_.index < interior.switches.size();
  float control_wheel = 0;
  if (switch_hit) {
    // The hit switch and the end of its link chain are both asked, so either one's flags can make
    // it a controller that takes the wheel.
    const std::uint32_t flags =
        interior.switches[linked_switch(interior, hit_.index)].flags | interior.switches[hit_.index].flags;
    if (flags & (formats::esd_flag_controller_x | formats::esd_flag_controller_y)) control_wheel = wheel;
  }
  // A wheel turn that no controller takes leans the engineer; a click in the same call is still
  // handled below.
  if (wheel != 0 && control_wheel == 0 && engineer.state().mode == kEngineerSeated) {
    engineer.lean(cab_ray, wheel);
    if (!clicked) return;
  }
  if (!switch_hit || (!clicked && control_wheel == 0)) return;
  const std::int32_t direction = control_wheel > 0 ? 1 : -1;

  if (model.plugin.drives(car)) {
    // The plug-in is given the id of the switch that was hit, whereas the DLLs further down get
    // the id at the end of the link chain.
    const auto parameter = static_cast<std::uint32_t>(interior.switches[hit_.index].id);
    if (clicked) model.step_plugin_parameter(parameter, 0);
    if (control_wheel != 0) model.step_plugin_parameter(parameter, direction);
    return;
  }

  // Chooses whom the DLL calls address: -1 for the cab being driven, the car's own number for
  // another car with a DLL cab.
  std::int64_t dll_unit = 0;
  if (dlls.running() && car == model.cabs.driven_car() &&
      dlls.set()->driven_unit() == model.cabs.driven_car()) {
    dll_unit = -1;
  } else if (dlls.running() && car != model.cabs.driven_car() && dlls.set()->car_has_dll_cab(car)) {
    dll_unit = car;
  } else {
    model.windows.show_message(
        dlls.running() ? tr("The controls work in the cab you drive from.")
                       : tr("Without a DLL the train is driven with the keys (Home / End, Page Up / "
                            "Page Down, [ ])"));
    return;
  }

  const std::size_t acted = linked_switch(interior, hit_.index);
  const auto id = static_cast<std::uint32_t>(interior.switches[acted].id);
  if (clicked) {
    // If no drag can begin, the click is passed on at once as a single one with direction 0;
    // otherwise the cursor is stored as the start for the first movement.
    if (dlls.begin_switch_drag(id, cab->frames_per_state(acted), dll_unit))
      drag_cursor_ = cursor;
    else
      dlls.click_switch(id, 0, shift, dll_unit);
  }
  if (control_wheel != 0) dlls.click_switch(id, direction, shift, dll_unit);
}

}  // namespace tarvelo::viewer
