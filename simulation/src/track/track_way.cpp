// Distances along the track between two places, the way the first one faces.
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/traffic/remote_path.h"

#include <algorithm>

namespace tarvelo::simulation {
namespace {

constexpr int kMaxNodes = 64;
constexpr double kStepOver = 0.001;  // m past a node's end, so the move lands on the next node

}  // namespace

std::optional<double> way_between(const TrackNetwork& network, TrackLocation from, TrackLocation to,
                                  double maximum) {
  TrackTraveller t(network, from.node, from.offset, from.forward);
  double sum = 0;
  // The round count ends walks that maximum cannot, since nodes of zero length add nothing to sum.
  for (int round = 0; round < kMaxNodes; ++round) {
    const NetworkNode* node = network.node(t.node);
    if (!node) return std::nullopt;
    if (t.node == to.node) {
      const double ahead = t.forward ? to.offset - t.offset : t.offset - to.offset;
      // A target behind on the same node does not end the search: the walk goes on and may meet
      // the node again round a loop. Once the target is reached, the facing must agree too.
      if (ahead >= -0.000001) {
        if (t.forward != to.forward) return std::nullopt;
        const double way = std::max(0.0, sum + ahead);
        return way <= maximum ? std::optional(way) : std::nullopt;
      }
    }
    const double rest = t.forward ? node->length - t.offset : t.offset;
    if (sum + rest > maximum) return std::nullopt;
    // Plain mode only records the junctions passed, so measuring a way leaves their state as it
    // was.
    if (t.move(rest + kStepOver, JunctionMode::plain, kNoHolder).stop != MoveStop::none) return std::nullopt;
    sum += rest;
  }
  return std::nullopt;
}

std::optional<double> find_way_either_direction(const TrackNetwork& network, TrackLocation from,
                                                TrackLocation to, double maximum) {
  if (const auto ahead = way_between(network, from, to, maximum)) return ahead;
  // Turning both places round keeps their facings comparable, and the sign marks the way back: a
  // target 30 m behind gives -30. The way ahead is tried first and wins even when the one behind
  // is shorter.
  if (const auto behind = way_between(network, turned_round(from), turned_round(to), maximum))
    return -*behind;
  return std::nullopt;
}

}  // namespace tarvelo::simulation
