// Where the view draws its cars, and the route's signal units: the view's own members handed to
// the pose and signal-unit code.
#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

float TrainModel::step_fraction() const { return viewer::step_fraction(frame.step_time()); }

TrainModel::BodyState TrainModel::body_state(const Unit& unit, std::uint64_t car) const {
  // Without a train the span is empty, so a car that has no snapshot either gets a zero body
  // state.
  const std::span<const simulation::TrainCar> train_cars =
      unit.train ? unit.train->cars() : std::span<const simulation::TrainCar>();
  return viewer::body_state(unit.previous_controls, unit.current_controls, train_cars, car,
                            frame.step_time());
}

std::optional<TrainModel::CarEnds> TrainModel::car_position(const Unit& unit, std::uint64_t car) const {
  // A car without an entry in the unit's list rides at 0.3. The pose key and the standing memo
  // repeat this fallback and must change with it, or they would compare another height than the
  // one drawn.
  const float height = car < unit.cars.size() ? unit.cars[car].rail_height : 0.3f;
  return viewer::car_position(unit.previous_positions, unit.current_positions, car, frame.step_time(),
                              route.origin(), height);
}

namespace {

MovingCarPose moving_pose(const TrainModel::Unit& unit, std::uint64_t car) {
  if (!unit.train || car >= unit.train->cars().size()) return {};
  return moving_car_pose(unit.train->cars()[car]);
}

}  // namespace

// Gathers the car's track points, bogie distances, derailment and sway into one input for the free
// function of the same name. A car without a current position gives a default pose, whose valid
// flag callers must check.
TrainModel::CarPose TrainModel::car_pose(const Unit& unit, std::uint64_t car, bool with_sway) const {
  const std::optional<CarEnds> ends = car_position(unit, car);
  if (!ends) return {};
  CarPoseInput input;
  input.ends = *ends;
  const MovingCarPose moving = moving_pose(unit, car);
  input.front_distance = moving.front_distance;
  input.rear_distance = moving.rear_distance;
  input.length = moving.length;
  input.derail_state = moving.derail_state;
  input.roll = moving.roll;
  if (car < unit.cars.size()) {
    input.flipped = unit.cars[car].flipped;
    // The wagon definition's length wins over the one from the train's car type. It matters only
    // where a bogie distance is not given, which is then taken as 0.35 of the length.
    if (unit.cars[car].definition) input.length = unit.cars[car].definition->length;
  }
  input.with_sway = with_sway;
  input.sway_scale = settings.body_sway_scale();
  if (with_sway) input.body = body_state(unit, car);
  const auto ground_at = [this](glm::vec3 point) { return ground.terrain_height(*this, point); };
  return viewer::car_pose(input, TerrainHeight(ground_at));
}

// Brings the key up to date with what a pose without sway is made from, and returns true when
// nothing in it changed. An earlier pose can be kept only if keyed is true as well. Sway is not
// part of the key, so a swaying pose cannot rely on it.
bool TrainModel::refresh_pose_key(const Unit& unit, std::uint64_t car, CarPoseKey& key, bool& keyed) const {
  keyed = false;
  if (car >= unit.current_positions.size()) return false;
  bool same = true;
  const auto put = [&same](auto& field, const auto& value) {
    // Written as a negated equality so that a NaN counts as changed and the pose is made anew.
    if (!(field == value)) {
      field = value;
      same = false;
    }
  };
  const CarTrackPose& now = unit.current_positions[car];
  const CarTrackPose& before = car < unit.previous_positions.size() ? unit.previous_positions[car] : now;
  put(key.previous[0], before[0]);
  put(key.previous[1], before[1]);
  put(key.current[0], now[0]);
  put(key.current[1], now[1]);
  // A car whose two snapshots are equal stands at the same place at any fraction. Keeping 0 here
  // stops the advancing step time from changing its key every frame.
  put(key.fraction, before == now ? 0.0f : step_fraction());
  put(key.origin, route.origin());
  put(key.rail_height, car < unit.cars.size() ? unit.cars[car].rail_height : 0.3f);
  put(key.moving, moving_pose(unit, car));
  put(key.flipped, car < unit.cars.size() && unit.cars[car].flipped);
  put(key.wagon, car < unit.cars.size() ? unit.cars[car].definition : nullptr);
  // A derailed car with a roll also sinks by the terrain height, which the key does not hold, so
  // an equal key does not prove an equal pose.
  keyed = !(key.moving.derail_state != 0 && key.moving.roll != 0.0f);
  return same;
}

// Returns the caller's memo, remade unless the unit's poses stand and every input noted in it
// still matches. The memo belongs to one caller at a time: the reference returned is the memo
// itself, overwritten by the next call that has to remake it.
const StandingPose& TrainModel::standing_car_pose(const Unit& unit, std::size_t car, bool with_sway,
                                                  StandingPose& memo) const {
  const Car* c = car < unit.cars.size() ? &unit.cars[car] : nullptr;
  const formats::WagonDefinition* wagon = c ? c->definition : nullptr;
  const float rail_height = c ? c->rail_height : 0.3f;
  const bool flipped = c && c->flipped;
  if (unit.poses_stand && memo.serial != 0 && memo.serial == unit.pose_serial && memo.index == car &&
      memo.wagon == wagon && memo.rail_height == rail_height && memo.flipped == flipped &&
      memo.with_sway == with_sway && memo.sway_scale == settings.body_sway_scale() &&
      memo.origin == route.origin())
    return memo;
  const CarPose pose = car_pose(unit, car, with_sway);
  // Serial 0 marks a memo that must not be reused. One made while the unit's poses do not stand is
  // therefore remade on the next call, even if they stand by then.
  memo.serial = unit.poses_stand ? unit.pose_serial : 0;
  memo.index = car;
  memo.wagon = wagon;
  memo.origin = route.origin();
  memo.rail_height = rail_height;
  memo.sway_scale = settings.body_sway_scale();
  memo.flipped = flipped;
  memo.with_sway = with_sway;
  memo.valid = pose.valid != 0;
  memo.model = pose.model;
  return memo;
}

glm::vec3 TrainModel::to_local(const formats::RoutePosition& point) const {
  return viewer::to_local(point, route.origin());
}

// The task is started once, by the first call that finds a player's train on a track network and a
// file system; until then each call tries again and returns null. The test for an empty unit list
// comes first because the player's unit is looked up after it.
const TrainModel::SignalUnits* TrainModel::signal_units() {
  if (!signal_units_task.started()) {
    if (units.empty() || !player_unit().train || !player_unit().train->network() || !route.vfs())
      return nullptr;
    signal_units_task.start(route.vfs(), route.folder(), *player_unit().train->network());
  }
  return signal_units_task.poll();
}

}  // namespace tarvelo::viewer
