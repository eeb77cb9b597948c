#pragma once
// The trains of the route as the viewer shows them. The route scene holds one only with a track
// network; this declares what the scene asks of it so far, and the trains' own subsystem
// implements it.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/interfaces/activity_world.h"
#include "tarvelo/viewer/scenes/scene/cab_screen_feed.h"

namespace tarvelo::audio {
class VoiceSink;
}  // namespace tarvelo::audio

namespace tarvelo::simulation {
class TrafficControl;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

// One unit of the train view as the activity world sees it.
struct SceneTrainUnit {
  std::uint8_t role = 0;  // 0 the player's driven train (TrainRole)
  std::optional<ActivityTrainId> activity_train;
  bool traffic_driver = false;
  double time_limit = std::numeric_limits<double>::infinity();  // the traffic driver's, seconds
};

class SceneTrains {
 public:
  virtual ~SceneTrains() = default;

  // The scene's frame moved (the engineer with it).
  virtual void set_world_origin(const formats::RoutePosition& origin) = 0;
  virtual void stop_car_sounds(audio::VoiceSink& sink) = 0;

  // For the signal system: the traffic control that runs the view's trains (it lives as long as
  // the view), and whether the player's first unit is driven and its train has this number.
  virtual const simulation::TrafficControl* traffic_control() const = 0;
  virtual bool is_driven_train(std::uint64_t train) const = 0;

  // The driven cab's screens and their content areas this frame.
  virtual const std::vector<CabScreen>& cab_screens() const = 0;
  virtual const std::vector<CabScreenArea>& cab_screen_areas() const = 0;

  // For the activity: its trains placed, the units, the engineer (0 free camera, 1 seated, 2
  // standing in a cab, 3 on foot) and the lists the activity world drains.
  virtual bool activity_trains_placed() const = 0;
  virtual std::span<SceneTrainUnit> units() = 0;
  virtual std::uint8_t engineer_mode() const = 0;
  virtual std::vector<TrainCoupling>& activity_couplings() = 0;
  virtual std::vector<ActivityTrainId>& started_traffic() = 0;
  virtual bool sound_scope_position(ActivityTrainId train, const formats::RoutePosition& location,
                                    double radius, std::string_view scope) = 0;
  virtual std::optional<double> car_value(const ActivityCarRef& car, std::string_view kind,
                                          std::string_view name, std::int32_t c, std::int32_t d) = 0;
  virtual void train_on_path(ActivityTrainId train, ActivityTrainId new_id) = 0;
  virtual void activity_car_value(std::int32_t sound_item, std::int32_t car,
                                  const ActivitySoundTrigger& trigger) = 0;
  virtual void apply_car_parameters(ActivityTrainId train, const formats::ActivityWagonGroup& group) = 0;
  virtual void set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable, double value) = 0;
  virtual void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                                    float deceleration) = 0;
};

}  // namespace tarvelo::viewer
