/*
 * Exercises a track network in three ways: random rides, searches for the next signal, and the
 * gaps where track pieces join. The rides draw everything from one generator with a fixed seed, so
 * the number and order of draws decide the printed figures. Rides and signal searches start from
 * the same list of vector nodes. Only the median joint gap can fail the route; the other figures
 * are for reading.
 */
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/tools/failure_report.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/track_check.h"

#include <ostream>
#include <random>
#include <vector>

namespace tarvelo::tools {

namespace {

// Fixed, so that the same network gives the same rides on every run.
constexpr uint32_t kSeed = 12345;
constexpr int kRides = 200;
constexpr int kLegs = 40;
// In metres: 40 legs of 500 m make the 20 km a ride that the report line states as fixed text, so
// the constants and that text must change together.
constexpr double kLegLength = 500;
constexpr uint32_t kJunctionStride = 97;
constexpr double kLookAheadDistance = 20000;
constexpr double kMedianGapLimit = 0.05;
constexpr size_t kWorstJoints = 5;

std::vector<uint32_t> ride_candidates(const simulation::TrackNetwork& network) {
  std::vector<uint32_t> out;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    // A node without length has no midpoint to start from and nothing to search along.
    if (node && node->kind == formats::kTrackVectorNode && node->length > 0) out.push_back(i);
  }
  return out;
}

// Visits nodes 1, 98, 195 and so on, and sets those that are junctions. Nothing puts them back
// between legs or rides.
void throw_junctions(const simulation::TrackNetwork& network, std::mt19937& random) {
  for (uint64_t k = 1; k < network.node_count(); k += kJunctionStride) {
    const simulation::NetworkNode* node = network.node(static_cast<uint32_t>(k));
    if (!node || node->kind != formats::kTrackJunctionNode) continue;
    // A junction with fewer than two pins has no branch to draw: it takes no draw at all,
    // which moves every later draw and so every later figure of the route.
    if (node->pins.size() < 2) continue;
    // One pin is not a branch, hence the minus one: three pins draw branch 0 or 1.
    const uint32_t branch = static_cast<uint32_t>(random() % static_cast<uint32_t>(node->pins.size() - 1));
    network.set_junction(node->index, branch, simulation::kNoHolder);
  }
}

}  // namespace

void check_rides(const simulation::TrackNetwork& network, std::ostream& out) {
  std::mt19937 random(kSeed);
  const std::vector<uint32_t> candidates = ride_candidates(network);
  double driven = 0;
  uint64_t junction_passes = 0;
  uint64_t end_stops = 0;
  for (int ride = 0; ride < kRides && !candidates.empty(); ++ride) {
    // The draws must stay in this order, start, direction, then the junctions of each leg;
    // swapping them changes every ride.
    const uint32_t start = candidates[random() % candidates.size()];
    const bool forward = random() % 2 == 0;
    simulation::TrackTraveller traveller(network, start, network.node(start)->length / 2, forward);
    for (int leg = 0; leg < kLegs; ++leg) {
      // Thrown anew before each leg, so a ride may take another branch when it meets the same
      // junction again.
      throw_junctions(network, random);
      const simulation::MoveResult moved =
          traveller.move(kLegLength, simulation::JunctionMode::plain, simulation::kNoHolder);
      driven += moved.moved;
      junction_passes += moved.junctions.size();
      if (moved.stop != simulation::MoveStop::none) {
        // The rest of a stopped leg is not made up: the next leg sets off the other way with a
        // full 500 m, so the distance driven can fall short of the 4000 km requested.
        ++end_stops;
        traveller.forward = !traveller.forward;
      }
    }
  }
  out << printf_text("  rides: 200 x 20 km requested, %.0f km driven, %zu junction passes, %zu end stops\n",
                     driven / 1000, static_cast<size_t>(junction_passes), static_cast<size_t>(end_stops));
}

void check_signal_look_ahead(const simulation::TrackNetwork& network, std::ostream& out) {
  const auto is_signal = [](const formats::TrackItem& item) {
    return item.kind == formats::TrackItemKind::Signal;
  };
  uint64_t found = 0;
  uint64_t loops = 0;
  for (const uint32_t index : ride_candidates(network)) {
    const double length = network.node(index)->length;
    for (const bool forward : {true, false}) {
      // Starts at the end that leaves the whole node ahead: 0 when going forward, its length when
      // going back. Each node therefore counts up to twice in either total.
      const simulation::LookAhead seen = simulation::look_ahead(network, index, forward ? 0.0 : length,
                                                                forward, kLookAheadDistance, is_signal, 1);
      if (!seen.items.empty()) ++found;
      if (seen.stop == simulation::LookAheadStop::loop) ++loops;
    }
  }
  out << "  look-ahead (20 km, next signal): " << found << " found, " << loops
      << " ended by the loop guard\n";
}

void check_joint_gaps(const simulation::TrackNetwork& network, const std::string& route, std::ostream& out) {
  const simulation::JointGapReport joints = network.joint_gaps(kWorstJoints);
  out << printf_text("  joints: %zu, median %.4f m, p95 %.4f m, max %.3f m\n", joints.count, joints.median,
                     joints.p95, joints.max);
  for (const simulation::JointGap& j : joints.worst) {
    // A non-zero link marks a gap at a pin, printed as "pin node 12 -> 34"; otherwise the gap lies
    // between sections, printed as "section node 12 #3".
    const bool pin = j.link != 0;
    out << printf_text("    %s node %u%s%u: %.3f m\n", pin ? "pin" : "section", j.node, pin ? " -> " : " #",
                       pin ? j.other : static_cast<uint32_t>(j.index), j.gap);
  }
  // The median is judged, not the maximum: a single 3 m gap among many closed joints passes, while
  // a median of 0.06 m fails. A network without joints passes.
  if (joints.count > 0 && joints.median > kMedianGapLimit)
    report_failure(out, route, "median joint gap above 5 cm");
}

}  // namespace tarvelo::tools
