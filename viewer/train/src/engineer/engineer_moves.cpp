// The moves the engineer's update asks for, carried out after it: into a car's interior from its
// exterior, out of the viewed cab onto its car, over a car's end onto the next one, and the
// toggle of an exterior door.
#include <iostream>

#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

// Carries out the move that the engineer's update left in a PendingMove, checking it against the
// cars as they are now. walk_car_ holds the id of the car he walks on, and cases 1, 3 and 4 find
// that car again by it rather than trust an index. It is set when he gets onto a car and cleared
// when he enters a cab. The move's point is in the frame of the place he leaves and is carried
// into the frame of the place he enters.
glm::vec3 carried(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

}  // namespace

bool TrainModel::may_take_train(std::uint64_t train) const { return network_game.may_take(train); }

void TrainModel::walk_to_next_car(const PendingMove& move) { engineer_walk.carry_out(*this, move); }

void TrainEngineerFrame::carry_out(TrainModel& trains, const PendingMove& move) {
  switch (move.kind) {
    case 1: {  // into the interior through an exterior door
      if (!walk_car_) return;
      auto at = trains.find_car_by_id(*walk_car_);
      if (!at) return;
      const ViewUnit& unit = trains.units[at->first];
      const ViewCar& car = unit.cars[at->second];
      if (!car.details.exterior || move.index >= car.details.exterior->doors.size()) return;
      // A refused entry shows its reason and sets him on the exterior at the same point, with no
      // door given so that no trajectory starts again.
      const auto back_outside = [&](std::size_t u, std::size_t c, const std::string& text) {
        trains.windows.show_message(tr(text.c_str()));
        if (const auto outside = trains.car_outside(u, c, false))
          trains.engineer.go_onto_car(*outside, move.point, std::nullopt);
      };
      // Only a driven train in unit 0 can be entered directly; any other must first be taken over.
      if (!(at->first == 0 && trains.player_unit().role == kRoleDriven)) {
        if (!unit.train || !trains.may_take_train(unit.train->id()))
          return back_outside(at->first, at->second, "This is not your train.");
        // The id is copied before the change of role, because the units may be arranged
        // differently after it. From there on the car is found again, and unit and car above must
        // not be used.
        const std::uint32_t id = car.id;
        if (std::string error = trains.set_train_role(unit.train->id(), kRoleDriven); !error.empty())
          return back_outside(at->first, at->second, error);
        at = trains.find_car_by_id(id);
        if (!at || at->first != 0) {
          if (at) back_outside(at->first, at->second, "This is not your train.");
          return;
        }
      }
      // This must come before viewed_cab_view, which gives whichever cab is viewed at that moment.
      if (!trains.view_car(at->second)) {
        trains.windows.show_message(tr("The next car has no interior to walk into."));
        return;
      }
      CabView* cab = trains.viewed_cab_view();
      const CarPose pose = trains.car_pose(trains.player_unit(), at->second, false);
      if (!cab || !pose.valid) return;
      // The cab's orientation leads from its frame to the car's, so going in takes the inverse and
      // going out in case 2 uses it directly.
      trains.engineer.stand_inside(*cab, carried(glm::inverse(cab->orientation()), move.point));
      walk_car_.reset();
      std::cout << "the engineer goes into the cab of car " << at->second + 1 << '\n';
      return;
    }
    case 2: {  // out of the viewed cab onto its car
      const std::int64_t viewed = trains.viewed_cab_car();
      CabView* cab = trains.viewed_cab_view();
      if (!cab || viewed < 0 || trains.units.empty()) return;
      const auto c = static_cast<std::size_t>(viewed);
      const std::optional<CarOutside> outside = trains.car_outside(0, c, true);
      if (!outside) return;
      const glm::vec3 point = carried(cab->orientation(), move.point);
      bool went = false;
      if (move.with_door) {
        if (move.index >= cab->interior.doors.size()) return;
        // Interior and exterior doors are paired by name without regard to case, so "Door_L"
        // matches "door_l".
        const std::string name = core::to_lower_ascii(cab->interior.doors[move.index].name);
        std::optional<std::size_t> twin;
        const auto& doors = outside->details->doors;
        for (std::size_t i = 0; i < doors.size(); ++i)
          if (core::to_lower_ascii(doors[i].name) == name && !doors[i].trajectory.empty()) twin = i;
        // With no exterior door of that name that has a trajectory, he stays in the cab.
        if (!twin) return;
        trains.engineer.go_onto_car(*outside, point, twin);
        // Without a door he goes out only if the car has a surface under the point.
        went = true;
      } else if (surface_at(*outside->details, outside->door, point).kind != 0) {
        trains.engineer.go_onto_car(*outside, point, std::nullopt);
        went = true;
      }
      if (!went) return;
      walk_car_ = trains.player_unit().cars[c].id;
      // He has left a cab other than the driven one, so the second cab is put back and the view
      // returns to the driven cab.
      if (viewed != trains.cabs.driven_car()) {
        trains.cabs.put_back_second(trains);
        trains.cabs.view_driven();
      }
      std::cout << "the engineer goes out onto car " << c + 1 << '\n';
      return;
    }
    case 3: {  // over the car's end onto the next car
      if (!walk_car_) return;
      const auto at = trains.find_car_by_id(*walk_car_);
      if (!at) return;
      const std::optional<CarOutside> here = trains.car_outside(at->first, at->second, false);
      if (!here) return;
      const ViewUnit& unit = trains.units[at->first];
      // Turns a direction in the car's frame into one along the train: direction 1 leads to the
      // previous car when this one is not flipped, and to the next when it is.
      const bool next = (move.direction > 0) == unit.cars[at->second].flipped;
      const bool has_neighbour = next ? at->second + 1 < unit.cars.size() : at->second > 0;
      const std::size_t neighbour = next ? at->second + 1 : at->second - 1;  // only with has_neighbour
      std::optional<CarOutside> there;
      glm::vec3 landing(0.0f);
      if (has_neighbour) {
        there = trains.car_outside(at->first, neighbour, false);
        // The two cars have frames of their own, so the point goes out through this car's pose and
        // back through the inverse of the other's.
        if (there) landing = carried(glm::inverse(there->pose), carried(here->pose, move.point));
      }
      if (!there || surface_at(*there->details, there->door, landing).kind == 0) {
        // Without a landing he steps down only if the move allows it; otherwise he stays where he
        // is.
        if (move.to_ground) trains.engineer.step_off_car(*here, move.point);
        return;
      }
      trains.engineer.go_onto_car(*there, landing, std::nullopt);
      walk_car_ = unit.cars[neighbour].id;
      return;
    }
    case 4: {  // an exterior door opened or closed
      if (!walk_car_) return;
      const auto at = trains.find_car_by_id(*walk_car_);
      if (!at) return;
      ViewCar& car = trains.units[at->first].cars[at->second];
      if (!car.details.exterior || move.index >= car.details.exterior->doors.size()) return;
      const std::string name = core::to_lower_ascii(car.details.exterior->doors[move.index].name);
      // A loaded cab's door of the same name is toggled in preference; the exterior door's own
      // state is set only when there is none.
      if (CabView* cab = trains.cab_view(at->first, at->second, false)) {
        for (std::size_t i = 0; i < cab->interior.doors.size(); ++i)
          if (core::to_lower_ascii(cab->interior.doors[i].name) == name) return cab->toggle_door(i);
      }
      for (auto& door : car.details.doors) {
        if (door.index != static_cast<std::int64_t>(move.index)) continue;
        // The new state follows how far the door has moved: at 0.3 it is told to open, at 0.8 to
        // close.
        door.open = door.opening < 0.6f;
        door.by_hand = true;
        door.changed = 1;
        return;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace tarvelo::viewer
