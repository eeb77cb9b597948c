/*
 * Carries out an activity's requests against the running scene. Requests about trains and cars go
 * to trains_, with locations converted to route positions and missing results to plain values.
 * Signal requests bypass trains_: they look for the closest signal object in signal_system_ and
 * then force or release each of its heads. The two take methods hand over what trains_ has
 * gathered, and the remaining calls pass straight through.
 */
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

#include <cmath>
#include <limits>
#include <utility>

#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"

namespace tarvelo::viewer {

namespace {

constexpr std::uint8_t driven_role = 0;
constexpr std::uint8_t engineer_seated = 1, engineer_standing = 2;

formats::RoutePosition route_position(const ActivityLocation& location) {
  return {location.tile_x, location.tile_z, location.x, location.y, location.z};
}

}  // namespace

// Measures on the ground plane only, so height plays no part. The tile difference is turned into
// distance first, which lets a signal across a tile border match: one tile further with p.x =
// -1020 against location.x = 1020 gives 2048 - 1020 - 1020 = 8. The result is empty when nothing
// lies closer than 10, and on a tie the earlier signal wins because the comparison is strict.
std::optional<std::size_t> nearest_signal_object(const std::vector<simulation::SignalObject>& signals,
                                                 const formats::RoutePosition& location) {
  std::optional<std::size_t> best;
  double best_distance = 10.0;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const formats::WorldObjectPlacement& p = signals[i].placement;
    const double dx = double(p.tile_x - location.tile_x) * 2048.0 + p.x - location.x;
    const double dz = double(p.tile_z - location.tile_z) * 2048.0 + p.z - location.z;
    const double d = std::hypot(dx, dz);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// Zero, negative and NaN limits all fail the test and become infinity, so they mean no limit.
double activity_time_limit(double limit) {
  return limit > 0.0 ? limit : std::numeric_limits<double>::infinity();
}

// Only the first unit is looked at: it must have the driven role and belong to the train asked
// about. The engineer must also be in one of the two driving modes, so any other mode answers
// false.
bool SceneActivityWorld::player_drives(ActivityTrainId train) {
  const std::vector<SceneTrainUnit> units = trains_.units();
  if (units.empty() || units.front().role != driven_role || units.front().activity_train != train)
    return false;
  const std::uint8_t mode = trains_.engineer_mode();
  return mode == engineer_seated || mode == engineer_standing;
}

bool SceneActivityWorld::train_at_location(ActivityTrainId train, const ActivityLocation& location,
                                           double radius, std::string_view reach) {
  return trains_.train_at_location(train, route_position(location), radius, reach);
}

ActivityCarValue SceneActivityWorld::car_value(const ActivityCarRef& car, std::string_view scope,
                                               std::string_view name, std::int32_t c, std::int32_t d) {
  const std::optional<double> value = trains_.car_value(car, scope, name, c, d);
  return value ? ActivityCarValue{*value, true} : ActivityCarValue{};
}

std::vector<TrainCoupling> SceneActivityWorld::take_train_events() {
  return trains_.take_activity_couplings();
}

void SceneActivityWorld::reassign_train(ActivityTrainId train, ActivityTrainId new_id) {
  trains_.train_on_path(train, new_id);
}

// The result tells whether a signal was found, not whether its state changed: a signal without
// heads still gives true. Without a signal system, or with no signal in range, nothing is touched.
bool SceneActivityWorld::set_signal_near(const ActivityLocation& location,
                                         const SignalOverrideRequest& request) {
  if (!signal_system_) return false;
  const std::optional<std::size_t> nearest =
      nearest_signal_object(signal_system_->signals, route_position(location));
  if (!nearest) return false;
  // Each value travels with its own flag, so that a field the request left out can be told from
  // one given as zero. The state is used only when the request holds the signal; a release ignores
  // it.
  simulation::SignalOverride state;
  state.mode = request.mode;
  state.has_mode = request.mode_given;
  state.aspect = request.aspect;
  state.has_aspect = request.aspect_given;
  state.draw_state = request.draw_state;
  state.has_draw_state = request.draw_state_given;
  for (const std::uint32_t head : signal_system_->signals[*nearest].heads) {
    if (request.hold)
      signal_system_->force_state(head, state);
    else
      signal_system_->release_signal(head);
  }
  return true;
}

void SceneActivityWorld::send_sound_trigger(std::int32_t sound, std::int32_t trigger,
                                            const ActivityCarRef& car) {
  trains_.send_sound_trigger(sound, trigger, car);
}

void SceneActivityWorld::apply_car_range(ActivityTrainId train, const formats::ActivityWagonGroup& group) {
  trains_.apply_car_parameters(train, group);
}

std::vector<ActivityTrainId> SceneActivityWorld::take_started_traffic() {
  return trains_.take_started_traffic();
}

void SceneActivityWorld::set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable,
                                         double value) {
  trains_.set_block_point(block_point, sub_id, enable, value);
}

void SceneActivityWorld::set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                                              float deceleration) {
  trains_.set_train_parameters(train, max_speed, acceleration, deceleration);
}

void SceneActivityWorld::set_train_time_limit(ActivityTrainId train, double limit) {
  const std::vector<SceneTrainUnit> units = trains_.units();
  // The position in the list doubles as the unit index for set_unit_time_limit, so the list must
  // not be filtered or sorted before this loop.
  for (std::size_t i = 0; i < units.size(); ++i)
    if (units[i].activity_train == train && units[i].traffic_driver)
      trains_.set_unit_time_limit(i, activity_time_limit(limit));
}

}  // namespace tarvelo::viewer
