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

// A sound trigger for a car of an activity train.
struct ActivitySoundTrigger {
  ActivityTrainId train = 0;
  std::int32_t trigger = 0;
};

// Two trains that coupled.
using TrainCoupling = std::pair<ActivityTrainId, ActivityTrainId>;

// An activity's signal override: forced head states, or (set off) a release.
struct SignalHeadSetting {
  bool set = false;
  simulation::SignalOverride state;
};

class ActivityWorld {
 public:
  virtual ~ActivityWorld() = default;
  virtual bool player_drives(ActivityTrainId train) = 0;
  virtual bool sound_scope_position(ActivityTrainId train, const formats::RoutePosition& location,
                                    double radius, std::string_view scope) = 0;
  virtual std::optional<double> car_value(const ActivityCarRef& car, std::string_view kind,
                                          std::string_view name, std::int32_t c, std::int32_t d) = 0;
  // The couplings since the last call, each once.
  virtual std::vector<TrainCoupling> take_train_events() = 0;
  virtual void train_on_path(ActivityTrainId train, ActivityTrainId new_id) = 0;
  // False when no signal object lies within 10 m of the place.
  virtual bool set_signal_near(const formats::RoutePosition& location, const SignalHeadSetting& setting) = 0;
  virtual void activity_car_value(std::int32_t sound_item, std::int32_t car,
                                  const ActivitySoundTrigger& trigger) = 0;
  virtual void apply_car_range(ActivityTrainId train, const formats::ActivityWagonGroup& group) = 0;
  // The traffic trains started since the last call, each once.
  virtual std::vector<ActivityTrainId> take_started_traffic() = 0;
  virtual void set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable, double value) = 0;
  virtual void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                                    float deceleration) = 0;
  virtual void set_train_time_limit(ActivityTrainId train, double limit) = 0;
};

}  // namespace tarvelo::viewer
