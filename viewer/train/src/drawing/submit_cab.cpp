// The 3D cab the player sits or stands in: its parts posed, the screens its locomotive DLL shows,
// its screen drawings carried into the world, the cab matrix and the shadow focus around the cab;
// and the car's own body only where the cab lets it be seen.
#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "core/train_model.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/drawing/part_poses.h"

namespace tarvelo::viewer {
namespace {

constexpr float kSeatedFocusRadius = 4.5f;
constexpr float kLargestFocusRadius = 16.0f;
constexpr float kAnchorSlack = 1.0f;  // metres the seated head moves before the focus follows

glm::vec3 carried(const glm::mat4& m, const glm::vec3& point) {
  return glm::vec3(m * glm::vec4(point, 1.0f));
}

}  // namespace

void TrainDrawing::keep_dll_values(std::int64_t car, const dllhost::UnitOutput* dll) {
  dll_values_car_ = dll ? car : -1;
  dll_switch_values_.clear();
  dll_display_values_.clear();
  if (!dll) return;
  for (const dllhost::ControlRecord& control : dll->controls) dll_switch_values_.push_back(control.position);
  for (const dllhost::DisplayRecord& display : dll->displays) dll_display_values_.push_back(display.value);
}

bool TrainDrawing::submit_viewed_cab(TrainModel& trains, TrainDrawSink& sink, const TrainDrawView& view,
                                     CabView& cab, const renderer::RenderModel& cab_model, std::size_t car,
                                     const renderer::RenderModel* body, const glm::mat4& placement) {
  const ViewUnit& unit = trains.player_unit();
  const CabReadings* readings = trains.dll_cab_readings(car);
  if (!readings) readings = keyboard_cab_record(trains, cab, car, trains.train_signal_state(unit));
  parts_.clear();
  // The step's DLL cab values belong to one car only.
  std::optional<CabView::DllBlend> blend;
  if (dll_values_car_ == static_cast<std::int64_t>(car))
    blend = CabView::DllBlend{dll_switch_values_, dll_display_values_, trains.step_fraction()};
  // A switch the mouse drags shows where the DLL has it now, not a blend towards it.
  if (blend && trains.dlls.dragging()) {
    const std::int64_t dragged_unit = trains.dlls.set()->drag->unit;
    if ((dragged_unit < 0 ? trains.cabs.driven_car() : dragged_unit) == static_cast<std::int64_t>(car)) {
      blend->dragged = static_cast<std::int32_t>(trains.dlls.set()->drag->id);
      blend->dragging = true;
    }
  }
  cab.animate_parts(readings, parts_, trains.train_signal_state(unit), blend ? &*blend : nullptr);
  const glm::mat4 c = placement * cab.orientation();

  // The textures a DLL switches its cab's screens to, each file loaded once.
  std::vector<renderer::TextureOverride> screens;
  if (readings && readings->texture_changes) {
    const std::vector<std::uint16_t>& changed = *readings->texture_changes;
    const core::VirtualPath folder = cab.path.parent();
    const auto& changes = cab.interior.texture_changes;
    for (std::size_t i = 0; i < changes.size() && i < changed.size(); ++i) {
      if (changed[i] == 0 || changes[i].texture.empty()) continue;
      const std::optional<core::VirtualPath> path = folder.join(changes[i].texture);
      if (!path) continue;
      std::shared_ptr<renderer::GpuTexture> texture;
      if (const auto it = screen_textures_.find(path->key); it != screen_textures_.end()) {
        texture = it->second;
      } else if ((texture = sink.shared_texture(*path))) {
        screen_textures_.emplace(path->key, texture);
      }
      if (texture)
        screens.push_back({static_cast<std::int32_t>(changes[i].first_number), std::move(texture)});
    }
  }
  sink.submit_with_parts(cab_model, c, parts_, screens, true);
  cab_matrix_ = c;

  const glm::vec3 axis(c[2]);
  if (trains.engineer.state().mode == kEngineerSeated) {
    const glm::vec3 eye = carried(glm::inverse(c), view.eye);
    if (!seated_anchor_.held || seated_anchor_.cab != &cab ||
        glm::distance(eye, seated_anchor_.point) > kAnchorSlack)
      seated_anchor_ = {eye, true, &cab};
    shadow_focus_ = CabShadowFocus{carried(c, seated_anchor_.point), kSeatedFocusRadius, axis};
  } else {
    const std::array<float, 10> bounds = cab_model.bounds();
    shadow_focus_ = CabShadowFocus{carried(c, glm::vec3(bounds[0], bounds[1], bounds[2])),
                                   std::clamp(bounds[3], kSeatedFocusRadius, kLargestFocusRadius), axis};
    seated_anchor_ = {};
  }

  const std::size_t first_batch = screens_.size(), first_quad = screen_areas_.size();
  cab.collect_draw_items(readings, trains.frame.frame_time(), screens_, screen_areas_);
  for (std::size_t i = first_batch; i < screens_.size(); ++i)
    for (renderer::ScreenVertex& vertex : screens_[i].vertices) vertex.position = carried(c, vertex.position);
  for (std::size_t i = first_quad; i < screen_areas_.size(); ++i)
    for (glm::vec3& corner : screen_areas_[i]) corner = carried(c, corner);

  const ViewCar& drawn = unit.cars[car];
  const bool shows_body = (drawn.definition && drawn.definition->engine &&
                           drawn.definition->engine->keep_exterior_in_cabin != 0) ||
                          trains.engineer.state().head_out;
  if (shows_body) return true;
  // From inside, the body is seen only through the passage doors, which stand open for it.
  if (body && !trains.door_views.cars().empty()) {
    parts_.clear();
    for (const CarShapeDetails::Door& door : drawn.details.doors)
      if (door.last_frame > 0) parts_.push_back(posed_part(door.node, glm::mat4(1.0f), door.last_frame));
    for (const DoorViewCar& seen : trains.door_views.cars()) {
      sink.submit_posed(*body, placement, parts_);
      sink.set_last_instance_car(static_cast<std::int32_t>(seen.opening) + 9);
    }
  }
  return false;
}

}  // namespace tarvelo::viewer
