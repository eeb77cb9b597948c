/*
 * Finds the speed limits that govern a train by walking the track from its ends. The constructor
 * decodes the track items once into limit posts, with the directions they apply to, and mileposts.
 * Current limits come from the nearest applicable post behind, coming limits from posts ahead, and
 * the ordinate from mileposts on both sides. The network is held by pointer and must outlive this
 * object.
 */
#include "tarvelo/simulation/track/speed_limits.h"

#include "item_walk.h"
#include "tarvelo/simulation/track/track_network.h"

#include <cmath>
#include <numbers>

namespace tarvelo::simulation {
namespace {

// Posts farther behind than this never govern a place.
constexpr double kLimitBehind = 20000.0;
// Bounds how many posts one walk looks at, so a long run of posts that do not apply cannot drag it
// out.
constexpr size_t kPostCount = 64;

}  // namespace

// A default that is zero, negative or NaN becomes -1, which stands for no limit throughout this
// class.
SpeedLimits::SpeedLimits(const TrackNetwork& network, float default_limit)
    : network_(&network), default_limit_(default_limit > 0 ? default_limit : -1.0f) {
  const auto& items = network.database().items;
  post_slots_.assign(items.size(), kNoPost);
  post_nodes_.assign(network.nodes().size(), 0);
  for (const NetworkNode& n : network.nodes()) {
    if (n.index == 0 || n.kind != formats::kTrackVectorNode) continue;
    for (const NodeItem& ref : n.items) {
      if (ref.id >= items.size()) continue;
      const auto post = formats::decode_speed_post(items[ref.id]);
      if (!post) continue;
      // An item that is neither limit nor warning is kept as a milepost; warnings are then
      // skipped, so posts_ holds limits only.
      if (!post->limit && !post->warning) {
        mileposts_[ref.id] = post->number;
        continue;
      }
      if (!post->limit) continue;
      SpeedPostEntry entry{ref.id, n.index, ref.distance, true, true, *post};
      // A post turned across the track (or without a pose) faces both ways.
      if (const auto pose = network.location_at(n.index, ref.distance)) {
        // The sign of f tells which running direction the post faces. Up to 0.2 either way, about
        // 11.5 degrees from square across the track, the sign says too little and both directions
        // stay set.
        const double f = std::cos(3.0 * std::numbers::pi / 2.0 - double{post->angle} - double{pose->heading});
        if (std::fabs(f) > 0.2) {
          entry.applies_forward = f < 0;
          entry.applies_backward = f >= 0;
        }
      }
      // The slot is the position the entry is about to take, so it must be read before the push.
      post_slots_[ref.id] = static_cast<uint32_t>(posts_.size());
      if (n.index < post_nodes_.size()) post_nodes_[n.index] = 1;
      posts_.push_back(entry);
    }
  }
}

const SpeedPostEntry* SpeedLimits::find_post(uint32_t item) const {
  return is_post(item) ? &posts_[post_slots_[item]] : nullptr;
}

bool SpeedLimits::applies(const SpeedPostEntry& entry, bool running_forward, TrainCategory category) const {
  if (!(running_forward ? entry.applies_forward : entry.applies_backward)) return false;
  // Flag 0x40 exempts passenger trains from a post and 0x20 exempts freight trains; other
  // categories obey every post that faces them.
  switch (category) {
    case TrainCategory::passenger:
      return !(entry.post.flags & 0x40u);
    case TrainCategory::freight:
      return !(entry.post.flags & 0x20u);
    default:
      return true;
  }
}

// The end of a restriction brings back the default limit, which may be -1.
float SpeedLimits::post_limit(const SpeedPostEntry& entry) const {
  return entry.post.restriction_end ? default_limit_ : entry.post.speed;
}

// Walks backwards from the place and stops at the first post that applies; the default holds if
// none turns up within reach.
float SpeedLimits::limit_at(uint32_t node, double offset, bool forward, TrainCategory category) const {
  float limit = default_limit_;
  size_t seen = 0;
  auto accept = [&](uint32_t id) { return is_post(id); };
  // Looking behind, a train running `forward` meets each post against the walk's direction.
  auto visit = [&](const LookAheadItem& item) {
    const SpeedPostEntry& entry = *find_post(item.item);
    if (applies(entry, !item.forward, category)) {
      limit = post_limit(entry);
      return false;
    }
    return ++seen < kPostCount;
  };
  walk_items(*network_, node, offset, !forward, kLimitBehind, accept, visit, holds_posts());
  return limit;
}

SpeedLimit SpeedLimits::evaluate(const TrainEnds& train, TrainCategory category, double distance) const {
  SpeedLimit answer;
  if (!train.leading_end) return answer;
  const TrackTraveller& lead = *train.leading_end;
  answer.current = limit_at(lead.node, lead.offset, lead.forward, category);
  // The other end of the train is looked up too, so a lower limit stays in force until the whole
  // train has passed the post that lifts it.
  if (train.front && train.rear) {
    const bool lead_is_front =
        lead.node == train.front->node && std::fabs(lead.offset - train.front->offset) <= 0.001;
    TrackTraveller trailing = lead_is_front ? *train.rear : *train.front;
    // When the rear leads, the front's direction points against the run and has to be turned.
    if (!lead_is_front) trailing.forward = !trailing.forward;
    const float l = limit_at(trailing.node, trailing.offset, trailing.forward, category);
    // The lower limit wins, with -1 counted as unlimited: -1 and 40 give 40, 80 and 40 give 40,
    // and a trailing end without a limit changes nothing.
    if (l > 0 && (answer.current < 0 || answer.current > l)) answer.current = l;
  }
  size_t seen = 0;
  auto accept = [&](uint32_t id) { return is_post(id); };
  auto visit = [&](const LookAheadItem& item) {
    const SpeedPostEntry& entry = *find_post(item.item);
    if (applies(entry, item.forward, category)) {
      answer.next = post_limit(entry);
      answer.next_distance = item.distance;
      return false;
    }
    return ++seen < kPostCount;
  };
  walk_items(*network_, lead.node, lead.offset, lead.forward, distance, accept, visit, holds_posts());
  return answer;
}

std::vector<std::pair<float, double>> SpeedLimits::limits_ahead(const TrainEnds& train,
                                                                TrainCategory category, double distance,
                                                                size_t count) const {
  std::vector<std::pair<float, double>> limits;
  if (!train.leading_end) return limits;
  const TrackTraveller& lead = *train.leading_end;
  // A count of 0 is treated as 1, because the first match is stored before the size is compared.
  const size_t wanted = count == 0 ? 1 : count;
  size_t seen = 0;
  auto accept = [&](uint32_t id) { return is_post(id); };
  auto visit = [&](const LookAheadItem& item) {
    const SpeedPostEntry& entry = *find_post(item.item);
    if (applies(entry, item.forward, category)) {
      limits.emplace_back(post_limit(entry), item.distance);
      if (limits.size() >= wanted) return false;
    }
    // Here matches count toward the cap as well, so at most 64 limits come back however many are
    // wanted.
    return ++seen < kPostCount;
  };
  walk_items(*network_, lead.node, lead.offset, lead.forward, distance, accept, visit, holds_posts());
  return limits;
}

// Takes the number of the milepost behind and adds or subtracts the distance run since, in
// thousandths. With post 12 lying 300 m behind, a 13 ahead gives 12.3 and an 11 ahead gives 11.7.
// No milepost behind means no answer.
std::optional<double> SpeedLimits::ordinate(const TrainEnds& train) const {
  if (!train.leading_end || mileposts_.empty()) return std::nullopt;
  const TrackTraveller& lead = *train.leading_end;
  constexpr double kReach = 5000.0;
  auto accept = [&](uint32_t id) { return mileposts_.contains(id); };
  std::optional<LookAheadItem> behind;
  walk_items(*network_, lead.node, lead.offset, !lead.forward, kReach, accept,
             [&](const LookAheadItem& item) {
               behind = item;
               return false;
             });
  if (!behind) return std::nullopt;
  const float n = mileposts_.at(behind->item);
  double sign = 1.0;
  size_t seen = 0;
  walk_items(*network_, lead.node, lead.offset, lead.forward, kReach, accept, [&](const LookAheadItem& item) {
    const float number = mileposts_.at(item.item);
    // Posts repeating the same number say nothing about the direction and are passed over, up to
    // four posts. If no other number is found, the count is taken to rise.
    if (number != n) {
      // Numbers that fall in the running direction count down.
      if (number < n) sign = -1.0;
      return false;
    }
    return ++seen < 4;
  });
  return double{n} + sign * behind->distance / 1000.0;
}

}  // namespace tarvelo::simulation
