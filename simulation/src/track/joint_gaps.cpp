/*
 * Measures how well the track pieces meet. It collects the gaps between neighbouring sections
 * inside each vector node and between a node's ends and what their pins lead to, then condenses
 * them into a median, a high percentile, a maximum and the worst few.
 */
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

double between(const WorldPose& a, const WorldPose& b) { return a.distance_to(b.position()); }

}  // namespace

JointGapReport TrackNetwork::joint_gaps(size_t worst) const {
  std::vector<JointGap> joints;
  for (const NetworkNode& n : nodes_) {
    if (n.index == 0 || n.kind != formats::kTrackVectorNode || n.sections.empty()) continue;
    for (size_t i = 0; i + 1 < n.sections.size(); ++i) {
      const NodeSection& a = n.sections[i];
      if (!a.section) continue;
      const WorldPose end = TrackSection::pose_at(*a.placement, *a.section, a.section->length);
      const WorldPose next = TrackSection::straight_pose(*n.sections[i + 1].placement);
      joints.push_back(
          {n.index, n.index, i, 0, between(end, next), angle_between(end.heading, next.heading)});
    }
    // Pin 0 belongs to the node's start and pin 1 to its end. A joint between two vector nodes can
    // turn up twice, once from each side.
    for (size_t p = 0; p < 2 && p < n.pins.size(); ++p) {
      const formats::TrackPin& pin = n.pins[p];
      const auto own = location_at(n.index, p == 0 ? 0.0 : n.length);
      const NetworkNode* other = node(pin.node);
      if (!own || !other) continue;
      std::optional<WorldPose> theirs;
      if (other->kind == formats::kTrackVectorNode) {
        theirs = location_at(pin.node, pin.end == 1 ? 0.0 : other->length);
      } else if (other->has_uid) {
        theirs = node_position(pin.node);
      }
      if (!theirs) continue;
      joints.push_back({n.index, pin.node, p, 1, between(*own, *theirs), 0.0});
    }
  }
  // Largest first; a gap that is no number goes last so the order stays strict.
  std::stable_sort(joints.begin(), joints.end(), [](const JointGap& a, const JointGap& b) {
    return a.gap > b.gap || (std::isnan(b.gap) && !std::isnan(a.gap));
  });
  JointGapReport report;
  report.count = joints.size();
  if (joints.empty()) return report;
  // The largest gap is at index 0, so the 95th percentile lies a twentieth from the front: of 40
  // joints, index 2 is p95 and index 20 the median. These are read before the resize drops the
  // rest.
  report.median = joints[joints.size() / 2].gap;
  report.p95 = joints[joints.size() / 20].gap;
  report.max = joints.front().gap;
  joints.resize(std::min(worst, joints.size()));
  report.worst = std::move(joints);
  return report;
}

}  // namespace tarvelo::simulation
