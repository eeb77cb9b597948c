#pragma once
// The running activity: its trains put on the track, the traffic trains still to start and those
// started for the activity's runtime to take, its block points, the traffic trains it holds at
// rest, and whether the player's train starts cold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

class TrainModel;

class TrainActivity {
 public:
  // Puts the activity's trains on the track in place of every train: the player's and the static
  // ones at once, the traffic ones as run_traffic's starts, with its block points, wagon groups,
  // sounds and the player's start; the activity runs from now on. `folder` holds its paths. The
  // text for the player; empty when all went well.
  std::string start(TrainModel& model, std::shared_ptr<const formats::Activity> activity,
                    const core::VirtualPath& folder) {
    activity_ = std::move(activity);
    return load(model, *activity_, folder);
  }
  // The running activity; null when none runs.
  const formats::Activity* activity() const { return activity_.get(); }
  // Each frame of a running activity: held trains that went on are told, traffic trains due
  // start, block points whose conditions hold are released, the traffic trains' status every
  // 60 s, one removal at most.
  void run_traffic(TrainModel& model);
  // `sub` -1: every block point of service `id`. Holding keeps the train that long before it.
  void set_block_point(TrainModel& model, std::uint32_t id, std::int32_t sub, bool enable, double distance);
  // The activity's time limit of the Unit at `index`: its traffic driver holds the train that
  // many seconds at rest (infinity: for good).
  void set_time_limit(TrainModel& model, std::size_t index, double seconds);

  // The activity ids of the traffic trains started since the last take, for the activity's runtime.
  std::vector<std::uint64_t> take_started_traffic() { return std::exchange(started_traffic_, {}); }
  const std::vector<TrafficStart>& traffic_starts() const { return traffic_starts_; }
  const std::vector<ActivityBlockPoint>& block_points() const { return block_points_; }
  // Whether the activity set the player's train to start cold.
  bool cold_start() const { return cold_start_; }

  // A traffic train and a block point of an activity made without a load; its block point must
  // outlive the run.
  void add_traffic_start(const TrafficStart& start) { traffic_starts_.push_back(start); }
  void add_block_point(const ActivityBlockPoint& point) { block_points_.push_back(point); }
  // As though the traffic's status lines were told at `clock`: the next come a minute on.
  void mark_status_told(double clock) { last_report_ = clock; }
  // The seam by which the benchmarks run an activity made without a load.
  void set_activity_for_tests(std::shared_ptr<const formats::Activity> activity) {
    activity_ = std::move(activity);
  }

 private:
  // The loading of start; the block points point into the records of `activity`, the one kept.
  std::string load(TrainModel& model, const formats::Activity& activity, const core::VirtualPath& folder);
  void start_traffic(TrainModel& model, TrafficStart& entry);
  // Tells which held trains went on, and lets them go.
  void report_waits(TrainModel& model);

  std::shared_ptr<const formats::Activity> activity_;
  std::vector<TrafficStart> traffic_starts_;
  std::vector<ActivityBlockPoint> block_points_;
  std::vector<std::uint64_t> started_traffic_;  // until the activity's runtime takes them
  std::set<std::uint64_t> waiting_traffic_;     // trains the activity holds, by train id
  bool cold_start_ = false;
  double last_report_ = -1e9;  // the clock at the last status lines
};

}  // namespace tarvelo::viewer
