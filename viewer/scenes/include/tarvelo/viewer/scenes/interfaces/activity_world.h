#pragma once
// What an activity's runtime may ask of the world and do to it: trains by their activity ids,
// signals near a place, block points and sounds. The route scene answers over its trains and
// signals; the runtime knows nothing else of the scene.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/signals/signal_system.h"

namespace tarvelo::formats {
struct ActivityWagonGroup;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

// An activity's train: its service id in the low half, the train within the service in the high.
using ActivityTrainId = std::uint64_t;

// A car of an activity train, by its number in the train or by its car id.
struct ActivityCarRef {
  ActivityTrainId train = 0;
  std::int32_t car = 0;
  bool by_car_id = false;
};

// A place of the world as the activity gives it.
struct ActivityLocation {
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0;
  double y = 0;
  double z = 0;
};

// A named value of a car; not valid when the name or the car is unknown.
struct ActivityCarValue {
  double value = 0;
  bool valid = false;
};

// Two trains that coupled.
using TrainCoupling = std::pair<ActivityTrainId, ActivityTrainId>;

// An activity's signal override: the heads' states to force and hold, or (hold off) a release
// to their own logic.
struct SignalOverrideRequest {
  std::uint8_t mode = 0;
  bool mode_given = false;
  std::uint8_t aspect = 0;
  bool aspect_given = false;
  std::int32_t draw_state = 0;
  bool draw_state_given = false;
  bool hold = false;
};

class ActivityWorld {
 public:
  virtual ~ActivityWorld() = default;
  virtual bool player_drives(ActivityTrainId train) = 0;
  // Whether the train's cars (by `reach`: "wagon_all", "wagon_front", ...) are within the radius.
  virtual bool train_at_location(ActivityTrainId train, const ActivityLocation& location, double radius,
                                 std::string_view reach) = 0;
  virtual ActivityCarValue car_value(const ActivityCarRef& car, std::string_view scope, std::string_view name,
                                     std::int32_t c, std::int32_t d) = 0;
  // The couplings since the last call, each once.
  virtual std::vector<TrainCoupling> take_train_events() = 0;
  virtual void reassign_train(ActivityTrainId train, ActivityTrainId new_id) = 0;
  // False when no signal object lies within 10 m of the place.
  virtual bool set_signal_near(const ActivityLocation& location, const SignalOverrideRequest& request) = 0;
  // `sound` 0 or more: that activity sound; else the car's own sound events.
  virtual void send_sound_trigger(std::int32_t sound, std::int32_t trigger, const ActivityCarRef& car) = 0;
  virtual void apply_car_range(ActivityTrainId train, const formats::ActivityWagonGroup& group) = 0;
  // The traffic trains started since the last call, each once.
  virtual std::vector<ActivityTrainId> take_started_traffic() = 0;
  virtual void set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable, double value) = 0;
  virtual void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                                    float deceleration) = 0;
  virtual void set_train_time_limit(ActivityTrainId train, double limit) = 0;
};

}  // namespace tarvelo::viewer
