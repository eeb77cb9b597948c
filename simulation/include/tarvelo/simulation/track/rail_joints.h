#pragma once
// Where the rail joints of the track lie: 25 m rails on short nodes, welded strings between
// groups of short rails on long ones, or the simple fixed spacing; and the dip a joint gives.

#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo::simulation {

// A joint's place relative to an offset: its index among the node's joints and the distance to
// it (infinite when there is none that way).
struct JointPlace {
  double index = 0;
  double distance = 0;
};

class RailJoints {
 public:
  // Mode 1 lays the joints of every node from its length (0 for slots that are no plain track);
  // any other mode keeps no lists and locates by the simple spacing.
  void rebuild(uint8_t mode, const std::vector<double>& node_lengths);
  // `backwards`: the joint at or behind the offset, else the one at or ahead of it.
  JointPlace locate(uint32_t node, double length, double offset, bool backwards) const;

  uint8_t mode() const { return mode_; }
  // The node's joints from its start, ascending; null without a list.
  const std::vector<double>* joints(uint32_t node) const;

  static JointPlace locate_in(std::span<const double> joints, double offset, bool backwards);
  // Every 50 m, or groups of four 12.5 m apart every 600 m on nodes over 2000 m.
  static JointPlace locate_simple(double length, double offset);

 private:
  uint8_t mode_ = 0;
  std::vector<std::vector<double>> lists_;
};

// The joint offsets of a node of that length, ascending. Empty for a length that is not
// positive and finite or is beyond 100 km.
std::vector<double> rail_joint_positions(uint32_t node, double length);

// The depth in metres of the dip at a joint (1.2 to 3.8 mm), fixed for its node and key.
float joint_dip_depth(uint32_t node, double key);

}  // namespace tarvelo::simulation
