#pragma once
// The route scene's activity world, made on the stack for one call of the activity runtime: it
// sets signals near a place and the "waithere" time limit itself and hands every other question
// and action to the train view unchanged.

#include <optional>
#include <vector>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/scenes/interfaces/activity_world.h"

namespace tarvelo::viewer {

class SceneTrains;

class SceneActivityWorld final : public ActivityWorld {
 public:
  // Neither is owned; the signal system is null while it loads or on a route without signals.
  SceneActivityWorld(SceneTrains& trains, simulation::SignalSystem* signal_system)
      : trains_(trains), signal_system_(signal_system) {}

  bool player_drives(ActivityTrainId train) override;
  bool train_at_location(ActivityTrainId train, const ActivityLocation& location, double radius,
                         std::string_view reach) override;
  ActivityCarValue car_value(const ActivityCarRef& car, std::string_view scope, std::string_view name,
                             std::int32_t c, std::int32_t d) override;
  std::vector<TrainCoupling> take_train_events() override;
  void reassign_train(ActivityTrainId train, ActivityTrainId new_id) override;
  bool set_signal_near(const ActivityLocation& location, const SignalOverrideRequest& request) override;
  void send_sound_trigger(std::int32_t sound, std::int32_t trigger, const ActivityCarRef& car) override;
  void apply_car_range(ActivityTrainId train, const formats::ActivityWagonGroup& group) override;
  std::vector<ActivityTrainId> take_started_traffic() override;
  void set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable, double value) override;
  void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                            float deceleration) override;
  void set_train_time_limit(ActivityTrainId train, double limit) override;

 private:
  SceneTrains& trains_;
  simulation::SignalSystem* signal_system_;
};

// The signal object nearest the place horizontally and strictly within 10 m; the earlier one
// of two at the same distance.
std::optional<std::size_t> nearest_signal_object(const std::vector<simulation::SignalObject>& signals,
                                                 const formats::RoutePosition& location);

// A train's limit for "waithere": the given seconds when above 0, else no limit (infinity).
double activity_time_limit(double limit);

}  // namespace tarvelo::viewer
