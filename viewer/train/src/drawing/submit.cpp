// Every car of every train handed to the renderer: the body with its wheels, bogies,
// pantographs, doors and end parts, the cabs of neighbouring cars seen through passage doors, and
// its freight; far cars culled, cars outside the view kept as shadow casters while near enough.
// The cab the player is in comes from submit_cab.cpp.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"
#include "tarvelo/viewer/train/drawing/part_poses.h"

namespace tarvelo::viewer {
namespace {

const glm::mat4 kIdentity(1.0f);

// What remains of the body's motion for a part that hangs on the body: it is taken out again.
glm::mat4 steady(const glm::mat4& rest, const glm::mat4& unsway, const glm::mat4& turn) {
  return glm::inverse(rest) * unsway * rest * turn;
}

}  // namespace

void TrainModel::submit(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& models,
                        const TrainDrawView& view) {
  RendererDrawSink sink(renderer, models, route.vfs().get());
  drawing.submit(*this, sink, view);
}

void TrainModel::submit_to(TrainDrawSink& sink, const TrainDrawView& view) {
  drawing.submit(*this, sink, view);
}

void TrainDrawing::submit(TrainModel& trains, TrainDrawSink& sink, const TrainDrawView& view) {
  recycle_screen_batches(screens_);
  screen_areas_.clear();
  cab_matrix_.reset();
  shadow_focus_.reset();
  if (!trains.first_train_placed()) return;
  const float f = trains.step_fraction();
  // A camera flown out of the cab sees the cab car's outside, the engineer still in his seat.
  const bool in_cab = trains.is_in_cab() && trains.camera_in_cab(view.eye);
  const std::int64_t cab_car = trains.viewed_cab_car();

  for (std::size_t u = 0; u < trains.units.size(); ++u) {
    const ViewUnit& unit = trains.units[u];
    if (unit.current_positions.empty() || !unit.train) continue;
    const auto moving = unit.train->cars();
    const std::size_t count = std::min({unit.cars.size(), unit.current_positions.size(), moving.size()});
    for (std::size_t k = 0; k < count; ++k) {
      const ViewCar& car = unit.cars[k];
      const renderer::RenderModel* model = sink.find(car.shape_path);
      // The car the player is in neither sways with its body nor is culled; it is drawn as any
      // car until its cab can be drawn.
      const bool is_cab_car = in_cab && u == 0 && static_cast<std::int64_t>(k) == cab_car;
      if (!model && !is_cab_car) continue;
      const CarPose pose = trains.car_pose(unit, k, !is_cab_car);
      if (!pose.valid) continue;
      const glm::mat4& p = pose.model;

      if (CabView* cab = is_cab_car ? trains.viewed_cab_view() : nullptr; cab && cab->ready())
        if (const renderer::RenderModel* cab_model = sink.find(cab->path))
          if (!submit_viewed_cab(trains, sink, view, *cab, *cab_model, k, model, p)) continue;
      if (!model) continue;

      if (!is_cab_car) {
        const std::array<float, 10> bounds = model->bounds();
        const glm::vec3 centre = glm::vec3(p * glm::vec4(bounds[0], bounds[1], bounds[2], 1.0f));
        const float radius = bounds[3];
        if (view.draw_distance > 0 &&
            std::hypot(centre.x - view.eye.x, centre.z - view.eye.z) > view.draw_distance + radius)
          continue;
        if (view.frustum && !renderer::sphere_in_frustum(*view.frustum, centre, radius)) {
          if (view.shadow_distance > 0 && view.shadow_distance > glm::length(centre - view.eye) - radius)
            sink.submit_marked(*model, p);
          continue;
        }
      }

      const CarShapeDetails& details = car.details;
      parts_.clear();
      const bool swaying = pose.body != kIdentity;
      const glm::mat4 unsway = swaying ? glm::inverse(pose.body) : kIdentity;

      double distance = moving[k].travelled;
      if (k < unit.current_distances.size() && k < unit.previous_distances.size())
        distance = unit.previous_distances[k] + (unit.current_distances[k] - unit.previous_distances[k]) * f;
      const float radius = car.definition ? car.definition->wheel_radius : 0.0f;
      const glm::mat4 roll =
          glm::rotate(kIdentity, wheel_angle(distance, radius, car.flipped), glm::vec3(1.0f, 0.0f, 0.0f));
      for (const CarShapeDetails::Wheel& wheel : details.wheels)
        parts_.push_back(
            posed_part(wheel.node, swaying && wheel.on_body ? steady(wheel.rest, unsway, roll) : roll));

      const float front_yaw = pose.front_heading - pose.yaw, rear_yaw = pose.rear_heading - pose.yaw;
      for (const CarShapeDetails::Bogie& bogie : details.bogies) {
        const float a = bogie_draw_yaw(bogie.front == car.flipped ? rear_yaw : front_yaw);
        const glm::mat4 turn = glm::rotate(kIdentity, a, glm::vec3(0.0f, 1.0f, 0.0f));
        parts_.push_back(
            posed_part(bogie.node, swaying && bogie.rest ? steady(*bogie.rest, unsway, turn) : turn));
      }

      if (details.pantograph_frames > 1)
        for (const CarShapeDetails::Pantograph& pantograph : details.pantographs) {
          const std::size_t i = pantograph.number - 1;
          const float at = i < details.pantograph_animation.size() ? details.pantograph_animation[i] : 0.0f;
          parts_.push_back(posed_part(pantograph.node, kIdentity, at));
        }
      for (const CarShapeDetails::Door& door : details.doors)
        if (door.last_frame > 0)
          parts_.push_back(posed_part(door.node, kIdentity, door.last_frame * door.opening));
      for (const CarShapeDetails::Drag& drag : details.drags) {
        const std::uint8_t bit = drag.front == (car.flipped ? 1 : 0) ? 2 : 1;
        if (moving[k].chocks & bit) continue;
        renderer::PartOverride hidden = posed_part(drag.node, kIdentity);
        hidden.hidden = true;
        parts_.push_back(hidden);
      }
      sink.submit_posed(*model, p, parts_);
      if (u == 0) submit_door_view_cabs(trains, sink, k, p);

      const std::size_t loads = std::min(car.freight_loads.size(), car.freight_shapes.size());
      for (std::size_t i = 0; i < loads; ++i) {
        if (car.freight_shapes[i].key.empty()) continue;
        const renderer::RenderModel* freight = sink.find(car.freight_shapes[i]);
        if (!freight) continue;
        const auto& at = car.freight_loads[i].position;
        sink.submit(*freight, glm::translate(p, glm::vec3(at[0], at[1], at[2])));
      }
    }
  }
}

// The cab of a neighbouring car seen through a passage door, inside its body: the body keeps
// everything but the opening's side, the cab only what lies behind the opening.
void TrainDrawing::submit_door_view_cabs(TrainModel& trains, TrainDrawSink& sink, std::size_t car,
                                         const glm::mat4& placement) {
  for (const DoorViewCar& seen : trains.door_views.cars()) {
    if (seen.car != car) continue;
    CabView* cab = trains.cab_view(0, car, false);
    if (!cab || !cab->ready()) continue;
    const renderer::RenderModel* cab_model = sink.find(cab->path);
    if (!cab_model) continue;
    const auto opening = static_cast<std::int32_t>(seen.opening);
    sink.set_last_instance_car(~opening);
    parts_.clear();
    cab->animate_parts(trains.dll_cab_readings(car), parts_, trains.train_signal_state(trains.player_unit()),
                       nullptr);
    sink.submit_posed(*cab_model, placement * cab->orientation(), parts_);
    sink.set_last_instance_car(opening + 1);
  }
}

}  // namespace tarvelo::viewer
