#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

#include <cmath>
#include <limits>
#include <utility>

#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"

namespace tarvelo::viewer {

namespace {

constexpr std::uint8_t driven_role = 0;
constexpr std::uint8_t engineer_seated = 1, engineer_standing = 2;

}  // namespace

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

double activity_time_limit(double limit) {
  return limit > 0.0 ? limit : std::numeric_limits<double>::infinity();
}

bool SceneActivityWorld::player_drives(ActivityTrainId train) {
  const std::span<SceneTrainUnit> units = trains_.units();
  if (units.empty() || units.front().role != driven_role || units.front().activity_train != train)
    return false;
  const std::uint8_t mode = trains_.engineer_mode();
  return mode == engineer_seated || mode == engineer_standing;
}

bool SceneActivityWorld::sound_scope_position(ActivityTrainId train, const formats::RoutePosition& location,
                                              double radius, std::string_view scope) {
  return trains_.sound_scope_position(train, location, radius, scope);
}

std::optional<double> SceneActivityWorld::car_value(const ActivityCarRef& car, std::string_view kind,
                                                    std::string_view name, std::int32_t c, std::int32_t d) {
  return trains_.car_value(car, kind, name, c, d);
}

std::vector<TrainCoupling> SceneActivityWorld::take_train_events() {
  return std::exchange(trains_.activity_couplings(), {});
}

void SceneActivityWorld::train_on_path(ActivityTrainId train, ActivityTrainId new_id) {
  trains_.train_on_path(train, new_id);
}

bool SceneActivityWorld::set_signal_near(const formats::RoutePosition& location,
                                         const SignalHeadSetting& setting) {
  if (!signal_system_) return false;
  const std::optional<std::size_t> nearest = nearest_signal_object(signal_system_->signals, location);
  if (!nearest) return false;
  for (const std::uint32_t head : signal_system_->signals[*nearest].heads) {
    if (setting.set)
      signal_system_->force_state(head, setting.state);
    else
      signal_system_->release_signal(head);
  }
  return true;
}

void SceneActivityWorld::activity_car_value(std::int32_t sound_item, std::int32_t car,
                                            const ActivitySoundTrigger& trigger) {
  trains_.activity_car_value(sound_item, car, trigger);
}

void SceneActivityWorld::apply_car_range(ActivityTrainId train, const formats::ActivityWagonGroup& group) {
  trains_.apply_car_parameters(train, group);
}

std::vector<ActivityTrainId> SceneActivityWorld::take_started_traffic() {
  return std::exchange(trains_.started_traffic(), {});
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
  for (SceneTrainUnit& unit : trains_.units())
    if (unit.activity_train == train && unit.traffic_driver) unit.time_limit = activity_time_limit(limit);
}

}  // namespace tarvelo::viewer
