// The engineer's frame, once after the trains moved: boarding from the ground, the work in or
// beside the viewed cab, the cab camera's sway, and walking with no cab viewed.
#include <algorithm>
#include <cmath>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "engineer/world_probes.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/frame/view_helpers.h"

namespace tarvelo::viewer {

// Runs the engineer's frame by his mode: on a car's exterior, on the ground with ladders and cab
// doors to board by, in or beside the viewed cab, or on the ground with no cab viewed. The modes
// are tested in that order and read again after each step that may change them, so one frame can
// pass from boarding to the work at a newly viewed cab. Moves his update asks for are taken from
// it afterwards and carried out here, where the whole train model can be reached. The result tells
// whether the cab's sway ran, and if not the head is set straight.
bool TrainModel::view_car(std::size_t car) {
  if (units.empty() || car >= player_unit().cars.size()) return false;
  if (static_cast<std::int64_t>(car) == viewed_cab_car()) return viewed_cab_view() != nullptr;
  // The driven cab is not taken from the cache: the second cab is put back and the view returns to
  // the driven one.
  if (static_cast<std::int64_t>(car) == cabs.driven_car()) {
    cabs.put_back_second(*this);
    cabs.view_driven();
    return cabs.driven() != nullptr;
  }
  if (!cab_view(0, car, true)) return false;
  // Relies on the cab_view call above having left this car's cab in the cache. Ownership then goes
  // from the cache to the second view.
  std::unique_ptr<CabView> taken = cabs.take_kept(player_unit().cars[car].id);
  cabs.put_back_second(*this);
  cabs.view_second(std::move(taken), static_cast<std::int64_t>(car));
  return true;
}

void TrainModel::update_engineer(const SceneInput& input, ViewerCamera& camera, float dt,
                                 renderer::ModelLibrary& models) {
  // Out of the cab the head sways no more, and a free camera must not keep its last tilt.
  if (!engineer_frame(input, camera, dt, models)) still_cab_sway(camera);
}

bool TrainModel::engineer_frame(const SceneInput& input, ViewerCamera& camera, float dt,
                                renderer::ModelLibrary& models) {
  return engineer_walk.run(*this, input, camera, dt, models);
}

bool TrainEngineerFrame::run(TrainModel& trains, const SceneInput& input, ViewerCamera& camera, float dt,
                             renderer::ModelLibrary& models) {
  if (look_along_) {
    const glm::vec3 v = *look_along_;
    look_along_.reset();
    // A self-test's door straight ahead of the eye turns the camera no way.
    if (glm::length(v) > 1e-4f) look_along(camera, v);
  }
  // Set before any return, so it holds this frame's direction even when the engineer is off, and
  // the search for ladders below uses it.
  last_forward_ = camera.forward();
  if (trains.engineer.state().mode == kEngineerOff) return false;
  bool swayed = false;
  // Read in the first frame in which he is not off, and once only, as the flag is set first.
  if (!settings_read_) {
    settings_read_ = true;
    trains.read_engineer_settings(trains.engineer_config_text());
  }
  boarding_prompt_.clear();
  const EngineerKeys keys = engineer_keys(input);
  WorldProbes probes(trains);

  if (trains.engineer.state().mode == kEngineerOnCar) {
    std::optional<CarOutside> outside;
    // The car is found by its id, not by a stored index. A car that is found but gives no exterior
    // counts as gone too.
    for (std::size_t u = 0; walk_car_ && !outside && u < trains.units.size(); ++u)
      for (std::size_t c = 0; c < trains.units[u].cars.size(); ++c)
        if (trains.units[u].cars[c].id == *walk_car_) {
          outside = trains.car_outside(u, c, true);
          break;
        }
    if (outside) {
      trains.ground.gather_walk_world(trains, glm::vec3(outside->pose[3]), models);
      trains.engineer.update_passage(*outside, keys, probes, dt, camera);
      const PendingMove move = trains.engineer.take_pending();
      if (move.kind != 0) carry_out(trains, move);
      if (trains.engineer.state().mode != kEngineerOnCar) walk_car_.reset();
      return false;
    }
    // The car is gone: he stands on the ground below the camera.
    walk_car_.reset();
    // The feet go one eye height below the camera: an eye at y 5.0 with eye_height 1.7 puts them
    // at 3.3. The frame then goes on below with the new mode.
    trains.engineer.place_outside(camera.eye() - glm::vec3(0.0f, trains.engineer.state().eye_height, 0.0f));
  }

  bool ladder_offered = false;
  // On the ground the walk world is gathered once, before the ladders are searched, which take
  // the poses of its cars; it holds unless the player takes another train.
  bool gathered = false;
  if (trains.engineer.state().mode == kEngineerOnGround && !trains.engineer.state().path.active) {
    trains.ground.gather_walk_world(trains, trains.engineer.state().position, models);
    gathered = true;
    const glm::vec3 eye =
        trains.engineer.state().position + glm::vec3(0.0f, trains.engineer.state().eye_height, 0.0f);
    if (const std::optional<BoardingPlace> place =
            trains.nearest_boarding_place(eye, last_forward_, &trains.ground.car_boxes())) {
      if (const std::optional<CarOutside> outside = trains.car_outside(place->unit, place->car, false)) {
        ladder_offered = true;
        // The prompt takes the feet in the car's own frame, so the world position goes through the
        // inverse pose.
        const glm::vec3 feet(glm::inverse(outside->pose) * glm::vec4(trains.engineer.state().position, 1.0f));
        boarding_prompt_ = ladder_prompt(*outside->details, place->ladder, feet);
        if (keys.ctrl_enter) {
          trains.engineer.start_ladder(*outside, place->ladder);
          // walk_car_ is set only once he is on the car, since it is what the exterior branch
          // searches for in the next frame.
          if (trains.engineer.state().mode == kEngineerOnCar)
            walk_car_ = trains.units[place->unit].cars[place->car].id;
          boarding_prompt_.clear();
          return false;
        }
      }
    }
  }

  if (!ladder_offered && trains.engineer.state().mode == kEngineerOnGround &&
      !trains.engineer.state().path.active) {
    if (const std::optional<CabDoor> door = trains.nearest_cab_door(trains.engineer.state().position)) {
      std::size_t unit = 0;
      // The door names its train by id; units without a train are passed over, and with no match
      // nothing is offered.
      while (unit < trains.units.size() &&
             !(trains.units[unit].train && trains.units[unit].train->id() == door->train))
        ++unit;
      if (unit < trains.units.size()) {
        const ViewCar& car = trains.units[unit].cars[door->car];
        // The prompt needs a cab already in the cache, but Enter below works without one.
        if (const CabView* cab = trains.cabs.kept(car.id))
          boarding_prompt_ = outer_door_prompt(*cab, door->door);
        if (keys.enter) {
          if (unit == 0 && trains.player_unit().role == kRoleDriven) {
            if (trains.view_car(door->car)) {
              trains.engineer.place_outside(trains.engineer.state().position);
              std::cout << "the player goes to the cab of car " << door->car + 1 << '\n';
            }
          } else {
            // Another train makes the gathered walk world stale, so it is gathered again further
            // down.
            gathered = false;
            if (const std::string error = trains.take_train(door->train, door->car, false); !error.empty())
              trains.windows.show_message(tr(error.c_str()));
          }
          boarding_prompt_.clear();
        }
      }
    }
  }

  // Asked only now, because boarding above may have changed the viewed cab.
  CabView* cab = trains.viewed_cab_view();
  const std::int64_t car = trains.viewed_cab_car();
  if (cab && !trains.units.empty() && car >= 0 &&
      static_cast<std::size_t>(car) < trains.player_unit().cars.size()) {
    ViewUnit& first = trains.player_unit();
    if (first.current_positions.empty()) return false;
    const CarPose pose = trains.car_pose(first, static_cast<std::uint64_t>(car), false);
    if (!pose.valid) return false;
    if (trains.engineer.state().mode == kEngineerSeated) {
      trains.ground.clear_walk_world();
    } else if (!(gathered && trains.engineer.state().mode == kEngineerOnGround)) {
      // On the ground his position is a world point, but inside it is in the cab's frame, so there
      // the camera's eye gives the centre.
      trains.ground.gather_walk_world(
          trains,
          trains.engineer.state().mode == kEngineerOnGround ? trains.engineer.state().position : camera.eye(),
          models);
    }
    const glm::mat4 cab_pose = pose.model * cab->orientation();
    trains.engineer.update_on_foot(*cab, keys, cab_pose, probes, dt, camera);
    const PendingMove move = trains.engineer.take_pending();
    if (move.kind != 0) carry_out(trains, move);
    if (trains.engineer.state().mode != kEngineerOnCar) {
      if (trains.engineer.in_cab()) {
        if (trains.settings.body_sway_scale() > 0 && first.train) {
          const CarPose swaying = trains.car_pose(first, static_cast<std::uint64_t>(car), true);
          if (swaying.valid) {
            // Takes the eye into the resting body's frame and out through the swaying one. With a
            // factor of 0.5, a 4 cm shift moves the eye 2 cm. It does not add up over frames,
            // since update_on_foot sets the eye afresh in the cab.
            const glm::mat4 to_cab = glm::inverse(pose.model);
            const glm::vec3 local(to_cab * glm::vec4(camera.fly_position, 1.0f));
            const glm::vec3 moved(swaying.model * glm::vec4(local, 1.0f));
            camera.fly_position += trains.engineer_mass_factor(first) * (moved - camera.fly_position);
            // The eye has moved, so the target must be derived from it again.
            camera.target = camera.fly_position + camera.forward() * camera.distance;
          }
        }
        trains.cab_body_sway(first, static_cast<std::uint64_t>(car), dt, camera);
        swayed = true;
      }
      // Comes last because walking through changes the viewed car, after which cab, car and pose
      // no longer describe it.
      if (const std::optional<std::size_t> door = trains.engineer.take_pass_door())
        trains.walk_through_door(*door);
    }
  } else {
    // Seated or standing without a usable viewed cab cannot go on, so he is reset and the driven
    // cab viewed.
    if (trains.engineer.state().mode != kEngineerOnGround) {
      trains.engineer.reset();
      trains.cabs.view_driven();
    } else {
      if (!gathered) trains.ground.gather_walk_world(trains, trains.engineer.state().position, models);
      trains.engineer.update_on_ground(keys, probes, dt, camera);
    }
  }
  last_forward_ = camera.forward();
  return swayed;
}

}  // namespace tarvelo::viewer
