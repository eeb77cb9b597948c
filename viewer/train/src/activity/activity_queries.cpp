// The activity world's questions about the trains and the changes it makes to them: block
// points held and released, values of cars, traffic parameters, places reached and sounds.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "activity/train_activity.h"
#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

namespace tarvelo::viewer {
namespace {

// Horizontal metres from a place to the segment between a car's two track points.
double segment_gap(const formats::RoutePosition& place, const simulation::WorldPose& front,
                   const simulation::WorldPose& rear) {
  // Both ends are measured from the place with the tile step counted in, so a segment over a tile
  // border stays whole: from x 1000 to x -1000 on the next tile is 2048 - 2000 = 48 m.
  const auto dx = [&](const simulation::WorldPose& p) {
    return (p.tile_x - place.tile_x) * 2048.0 + p.x - place.x;
  };
  const auto dz = [&](const simulation::WorldPose& p) {
    return (p.tile_z - place.tile_z) * 2048.0 + p.z - place.z;
  };
  const double ax = dx(front), az = dz(front);
  const double sx = dx(rear) - ax, sz = dz(rear) - az;
  const double length2 = sx * sx + sz * sz;
  // Track points less than a millimetre apart count as one; dividing by their squared distance
  // would give no usable t.
  if (length2 < 1e-6) return std::hypot(ax, az);
  // The place is the origin here, and t is where its perpendicular meets the segment, held to the
  // two ends. With the front at (3, 4) and the rear at (3, -4), t is 32 / 64 = 0.5 and the gap 3
  // m.
  const double t = std::clamp(-(ax * sx + az * sz) / length2, 0.0, 1.0);
  return std::hypot(ax + t * sx, az + t * sz);
}

// Mode 0 drops the sign, 1 keeps it and any other number turns it round: -3 becomes 3, -3 and 3.
double by_mode(double value, std::int32_t mode) {
  if (mode == 0) return std::fabs(value);
  return mode == 1 ? value : -value;
}

}  // namespace

// The first match wins. A unit without an activity id holds an empty optional and so matches no
// id, not even 0. The pointer leads into units: do not keep it while trains are added or removed.
TrainModel::Unit* TrainModel::activity_unit(std::uint64_t id) {
  for (Unit& unit : units)
    if (unit.activity_id == id) return &unit;
  return nullptr;
}

const TrainModel::Unit* TrainModel::activity_unit(std::uint64_t id) const {
  for (const Unit& unit : units)
    if (unit.activity_id == id) return &unit;
  return nullptr;
}

// A negative sub takes all the points of the service; service 0 stands for the activity's own
// points, as load() registers them. Without traffic control a match is found but nothing is
// changed.
void TrainActivity::set_block_point(TrainModel& model, std::uint32_t id, std::int32_t sub, bool enable,
                                    double distance) {
  bool matched = false;
  for (const ActivityBlockPoint& entry : block_points_) {
    if (static_cast<std::uint32_t>(entry.service) != id || !entry.point) continue;
    if (sub >= 0 && entry.point->id != sub) continue;
    matched = true;
    // The distance passed on is never below the activity's distance_of_no_return: with 50 there, a
    // request of 20 gives 50 and one of 200 stays 200. A distance that is not finite falls back to
    // 50, and switching a point off passes 0.
    double hold = 0;
    if (enable && activity_ && std::isfinite(distance))
      hold = std::max(static_cast<double>(activity_->distance_of_no_return), distance);
    else if (enable && activity_)
      hold = activity_->distance_of_no_return;
    if (model.traffic_control)
      model.traffic_control->set_block_point(block_point_key(id, entry.point->id), enable ? 1 : 0, hold);
  }
  if (!matched) std::cout << "activity: no block point " << id << ' ' << sub << std::endl;
}

// Gathers the service's own points first, then the activity's, so the result follows those lists
// and not the order along the path. The two lists differ in their filter: point_affects names
// trains in the first and services in the second.
std::vector<TrainModel::PathBlockPoint> TrainModel::block_points_on_path(
    const formats::ActivityService& service, std::uint64_t id, const simulation::TracedPath& path) const {
  std::vector<PathBlockPoint> out;
  const formats::Activity* activity = activity_run.activity();
  if (!activity || !route.network()) return out;
  // Keys hold 16 bits of the service: a larger id would alias another service's points.
  if (service.id >= kBlockPointServices) return out;
  const auto train_id = static_cast<std::int32_t>(id >> 32);
  const auto place_of = [&](const formats::ActivityBlockPoint& point) -> std::optional<PathBlockPoint> {
    if (!point.location) return std::nullopt;
    const std::vector<simulation::RunPlace> near =
        simulation::nearest_on_runs(*route.network(), path.runs, *point.location, 10.0);
    // num_passed picks one of the places where the path comes by the point: 1 takes the second in
    // the list. If the path has fewer, the point counts as not on it; a negative number is read as
    // 0.
    const std::size_t pass = static_cast<std::size_t>(std::max(point.num_passed, 0));
    if (pass >= near.size()) return std::nullopt;
    return PathBlockPoint{0, near[pass].run, near[pass].distance};
  };
  for (const formats::ActivityBlockPoint& point : service.block_points) {
    if (!point.point_affects.empty() && std::find(point.point_affects.begin(), point.point_affects.end(),
                                                  train_id) == point.point_affects.end())
      continue;
    // Dropped here and not in place_of, so that the message below is kept for points which have a
    // location that the path misses.
    if (!point.location) continue;
    if (std::optional<PathBlockPoint> found = place_of(point)) {
      found->key = block_point_key(service.id, point.id);
      out.push_back(*found);
    } else if (!point.suppress_errors) {
      std::cout << "activity: block point " << service.id << ' ' << point.id << " is not on the path of "
                << console_text(service.name) << std::endl;
    }
  }
  // These points belong to no single service, so a path that misses one is nothing to report.
  for (const formats::ActivityBlockPoint& point : activity->block_points) {
    if (!point.point_affects.empty() &&
        std::find(point.point_affects.begin(), point.point_affects.end(),
                  static_cast<std::int32_t>(service.id)) == point.point_affects.end())
      continue;
    if (std::optional<PathBlockPoint> found = place_of(point)) {
      // Service 0 in the key matches what load() registers for these points; another number would
      // leave the train waiting on a key that nobody releases.
      found->key = block_point_key(0, point.id);
      out.push_back(*found);
    }
  }
  return out;
}

// With by_uid, car is a uid and the search goes by the activity id of each car, whatever unit it
// stands in; otherwise car is an index in the train with that id. An empty result means no such
// car or an unknown name.
std::optional<double> TrainModel::car_value(std::uint64_t id, std::int32_t car, bool by_uid,
                                            std::string_view kind, std::string_view name, std::int32_t mode,
                                            std::int32_t sub) const {
  const Unit* unit = nullptr;
  std::size_t index = 0;
  if (by_uid) {
    for (const Unit& u : units) {
      for (std::size_t i = 0; i < u.cars.size() && !unit; ++i)
        if (u.cars[i].activity_id == id && u.cars[i].uid == static_cast<std::uint32_t>(car)) {
          unit = &u;
          index = i;
        }
      if (unit) break;
    }
  } else if ((unit = activity_unit(id))) {
    const auto count = static_cast<std::int64_t>(unit->cars.size());
    // Negative numbers count from the rear: in a train of five, -1 is car 4, while -6 gives -1 and
    // so no value.
    const std::int64_t i = car < 0 ? count + car : car;
    if (i < 0 || i >= count) return std::nullopt;
    index = static_cast<std::size_t>(i);
  }
  // The index comes from the unit's cars but is used on the simulation's list, so it is checked
  // against that one as well.
  if (!unit || !unit->train || index >= unit->train->cars().size()) return std::nullopt;
  const simulation::TrainCar& c = unit->train->cars()[index];
  const std::string key = core::to_lower_ascii(std::string(name));
  if (key == "brakecylinder") return c.brake_cylinder;
  if (key == "auxiliary") return c.aux_reservoir;
  // The condition covers both tests: either mode 1 or sub 1 selects the charging pipe.
  if (key == "pipepressure") return mode == 1 || sub == 1 ? c.charging_pipe : c.brake_pipe;
  if (key == "mainreservoir") return c.main_reservoir;
  if (key == "independentbrake") return c.independent_cylinder;
  if (key == "handbrake") return c.hand_brake * 100.0;
  if (key == "velocity") return by_mode(c.speed, mode);
  if (key == "acceleration") return by_mode(c.acceleration, mode);
  if (key == "smsstream") {
    const CarSounds& car_sounds = unit->cars[index].sounds;
    const auto& source =
        core::to_lower_ascii(std::string(kind)) == "cabin" ? car_sounds.cab_source : car_sounds.source;
    // A car without this source answers 0; an empty result is kept for cars and names that are not
    // known. The test on sub must come before the cast, which would make a negative one huge.
    if (!source || sub < 0) return 0.0;
    return source->stream_state_code(static_cast<std::size_t>(sub));
  }
  return std::nullopt;
}

// Each value that is not positive and finite leaves the present one as it is: 25, 0 and -1 change
// the top speed alone. Trains without a traffic driver are passed over.
void TrainModel::set_train_parameters(std::uint64_t id, float max_speed, float acceleration, float third) {
  for (Unit& unit : units) {
    if (unit.activity_id != id || !unit.traffic_driver) continue;
    // An infinite value would turn the driver's demands into no numbers: it counts as absent.
    const auto given = [](float v) { return v > 0 && std::isfinite(v); };
    simulation::TrafficParams params = unit.traffic_driver->params();
    if (given(max_speed)) params.max_speed = max_speed;
    if (given(acceleration)) params.acceleration = acceleration;
    if (given(third)) params.deceleration = third;
    unit.traffic_driver->set_params(params);
    // A later re-attachment of the controllers keeps them.
    unit.driver_parameters = std::move(params);
  }
}

void TrainModel::apply_car_parameters(std::uint64_t id, const formats::ActivityWagonGroup& group) {
  if (Unit* unit = activity_unit(id)) unit->apply_car_parameters(group);
}

// The word in reach says which cars count, in any letter case; a word not known here, or none,
// means that one car within the radius is enough.
bool TrainModel::train_reaches_place(std::uint64_t id, const formats::RoutePosition& place, double radius,
                                     std::string_view reach) const {
  const Unit* unit = activity_unit(id);
  // Past this test there is at least one car, which near(0) and poses.size() - 1 below rely on.
  if (!unit || unit->current_positions.empty()) return false;
  const std::vector<CarTrackPose>& poses = unit->current_positions;
  const auto near = [&](std::size_t i) { return segment_gap(place, poses[i][0], poses[i][1]) <= radius; };
  const std::string how = core::to_lower_ascii(std::string(reach));
  if (how == "wagon_all") {
    for (std::size_t i = 0; i < poses.size(); ++i)
      if (!near(i)) return false;
    return true;
  }
  if (how == "wagon_front") return near(0);
  if (how == "wagon_back") return near(poses.size() - 1);
  if (how == "wagon_player" || how == "player") {
    // The driven car's number belongs to the first unit. For another train, or with no car driven,
    // the first car stands in.
    const bool driven = unit == &units.front() && cabs.driven_car() >= 0 &&
                        static_cast<std::size_t>(cabs.driven_car()) < poses.size();
    return near(driven ? static_cast<std::size_t>(cabs.driven_car()) : 0);
  }
  for (std::size_t i = 0; i < poses.size(); ++i)
    if (near(i)) return true;
  return false;
}

// A sound of 0 or more addresses one activity sound by its index, and id and car are then ignored.
// A negative sound sends the trigger to a car of the train.
void TrainModel::send_sound_trigger(std::int32_t sound, std::uint32_t trigger, std::uint64_t id,
                                    std::int32_t car) {
  if (sound >= 0) {
    for (Unit& unit : units)
      for (Car& c : unit.cars)
        for (ActivitySound& s : c.activity_sounds)
          if (s.index == sound) {
            s.pending_triggers.push_back(trigger);
            return;
          }
    // An index that no car carries ends here and does not fall through to the car addressed by id.
    return;
  }
  for (Unit& unit : units) {
    if (unit.activity_id != id || unit.cars.empty()) continue;
    const auto count = static_cast<std::int64_t>(unit.cars.size());
    // Unlike in car_value, a number out of range lands on the nearer end: among four cars 9
    // becomes 3 and -6 becomes 0. The test for empty cars above keeps the upper bound from being
    // -1.
    const std::int64_t i = std::clamp<std::int64_t>(car < 0 ? count + car : car, 0, count - 1);
    Car& target = unit.cars[static_cast<std::size_t>(i)];
    target.pending_events.push_back(trigger);
    target.cab_events.push_back(trigger);
    return;
  }
}

}  // namespace tarvelo::viewer
