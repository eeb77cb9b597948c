#pragma once
// The speed posts and mileposts of a route's track network, indexed once: the limit in force
// at a place, the next limits ahead of a train and its kilometre ordinate.

#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/simulation/trains/train_ends.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

enum class TrainCategory : uint8_t { any = 0, passenger = 1, freight = 2 };

struct SpeedPostEntry {
  uint32_t item = 0;
  uint32_t node = 0;
  double offset = 0;
  bool applies_forward = true;   // to trains running towards the node's end
  bool applies_backward = true;  // to trains running towards its start
  formats::SpeedPost post;
};

struct SpeedLimit {
  float current = -1;  // m/s; -1 when none applies
  float next = -1;     // the next post ahead; -1 when none
  double next_distance = 0;
};

class SpeedLimits {
 public:
  // A default limit of 0 or less means the route has none (-1).
  SpeedLimits(const TrackNetwork& network, float default_limit);

  const SpeedPostEntry* find_post(uint32_t item) const;
  // The limit in force at a place for a train running in direction `forward`.
  float limit_at(uint32_t node, double offset, bool forward, TrainCategory category) const;
  // The lower positive limit under the train's two ends, and the next post within the distance.
  SpeedLimit evaluate(const TrainEnds& train, TrainCategory category, double distance) const;
  // The applicable posts ahead as (limit, distance), nearest first; a count of 0 gives one.
  std::vector<std::pair<float, double>> limits_ahead(const TrainEnds& train, TrainCategory category,
                                                     double distance, size_t count) const;
  // The kilometre position of the leading end read from the mileposts around it.
  std::optional<double> ordinate(const TrainEnds& train) const;
  // The same for a train's ends (none for a train off the track).
  SpeedLimit evaluate(const Train& train, TrainCategory category, double distance) const;
  std::vector<std::pair<float, double>> limits_ahead(const Train& train, TrainCategory category,
                                                     double distance, size_t count) const;
  std::optional<double> ordinate(const Train& train) const;

  float default_limit() const { return default_limit_; }
  // The limit a train keeps to: the post's in force, else the route's default, else `none`.
  float in_force(const SpeedLimit& limit, float none) const {
    return limit.current > 0 ? limit.current : default_limit_ > 0 ? default_limit_ : none;
  }
  const std::vector<SpeedPostEntry>& posts() const { return posts_; }
  const std::unordered_map<uint32_t, float>& mileposts() const { return mileposts_; }

 private:
  bool applies(const SpeedPostEntry& entry, bool running_forward, TrainCategory category) const;
  float post_limit(const SpeedPostEntry& entry) const;

  const TrackNetwork* network_;
  float default_limit_;
  bool is_post(uint32_t item) const { return item < post_slots_.size() && post_slots_[item] != kNoPost; }
  // The nodes a limit walk looks at the items of: those with a speed post.
  auto holds_posts() const {
    return [this](uint32_t node) { return node < post_nodes_.size() && post_nodes_[node] != 0; };
  }

  static constexpr uint32_t kNoPost = ~uint32_t{0};
  std::vector<SpeedPostEntry> posts_;
  // Per track item of the database, its entry in posts_: the walks ask this of every item they
  // pass, most of which are no posts.
  std::vector<uint32_t> post_slots_;
  std::vector<uint8_t> post_nodes_;  // by node index
  std::unordered_map<uint32_t, float> mileposts_;
};

}  // namespace tarvelo::simulation
