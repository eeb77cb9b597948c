/*
 * Declares a world whose answers are plain public data, so that its owner can change them between
 * two calls of the activity code. Queries read that data through the ActivityWorld interface, and
 * orders are only logged. Both write to one shared stream, which puts the lines in the order of
 * the calls.
 */
#pragma once
// The probe's world: answers set by requests, each call written as one "world ..." line.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tarvelo/viewer/scenes/interfaces/activity_world.h"

namespace tarvelo::tools {

// "S/T" for an activity train.
std::string train_text(viewer::ActivityTrainId id);

class ScriptedWorld final : public viewer::ActivityWorld {
 public:
  explicit ScriptedWorld(std::ostream& out) : out_(out) {}

  // A train missing from either map answers false.
  std::map<viewer::ActivityTrainId, bool> drives, at;
  // Keys must be lower case, because car_value lowers the name it looks for; an entry under
  // "Velocity" would not be found.
  std::map<std::string, std::optional<double>> values;  // by lower-cased name; none: not valid
  // Handed over as a whole by take_train_events and empty afterwards.
  std::vector<viewer::TrainCoupling> couplings;         // the next take
  // Handed over in the same way by take_started_traffic.
  std::vector<viewer::ActivityTrainId> traffic;         // the next take
  // What set_signal_near returns, whatever the location.
  bool signal = false;

  bool player_drives(viewer::ActivityTrainId train) override;
  bool train_at_location(viewer::ActivityTrainId train, const viewer::ActivityLocation& location,
                         double radius, std::string_view reach) override;
  viewer::ActivityCarValue car_value(const viewer::ActivityCarRef& car, std::string_view scope,
                                     std::string_view name, std::int32_t c, std::int32_t d) override;
  std::vector<viewer::TrainCoupling> take_train_events() override;
  void reassign_train(viewer::ActivityTrainId train, viewer::ActivityTrainId new_id) override;
  bool set_signal_near(const viewer::ActivityLocation& location,
                       const viewer::SignalOverrideRequest& request) override;
  void send_sound_trigger(std::int32_t sound, std::int32_t trigger,
                          const viewer::ActivityCarRef& car) override;
  void apply_car_range(viewer::ActivityTrainId train, const formats::ActivityWagonGroup& group) override;
  std::vector<viewer::ActivityTrainId> take_started_traffic() override;
  void set_block_point(std::uint32_t service, std::int32_t block, bool enable, double distance) override;
  void set_train_parameters(viewer::ActivityTrainId train, float max_speed, float acceleration,
                            float deceleration) override;
  void set_train_time_limit(viewer::ActivityTrainId train, double limit) override;

 private:
  // Held by reference, so the stream must outlive this object.
  std::ostream& out_;
};

}  // namespace tarvelo::tools
