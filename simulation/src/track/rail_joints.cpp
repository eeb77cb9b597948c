/*
 * Places rail joints along each vector node and answers where an offset lies among them. Mode 1
 * uses lists built ahead per node by rebuild; without a list, locate falls back to a fixed
 * repeating pattern. Positions and dip depths are drawn from the node number, so the same input
 * gives the same joints again.
 */
#include "tarvelo/simulation/track/rail_joints.h"

#include "split_mix.h"
#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelo::simulation {
namespace {

constexpr double kRail = 25.0;
constexpr double kShortRail = 12.5;
constexpr double kEndMargin = 0.25;
// Beyond this a node is no track a train runs on, and a list for it would only cost memory.
constexpr double kLongestNode = 100000.0;

// Drops joints within the margin of either end. The negated test also removes a position that is
// NaN.
void keep_inside(std::vector<double>& joints, double length) {
  std::erase_if(joints, [&](double j) { return !(j > kEndMargin && j < length - kEndMargin); });
}

std::vector<double> every_rail(double length) {
  std::vector<double> joints;
  for (double k = 1;; ++k) {
    const double j = k * kRail;
    if (!(j < length)) break;
    joints.push_back(j);
  }
  keep_inside(joints, length);
  return joints;
}

}  // namespace

std::vector<double> rail_joint_positions(uint32_t node, double length) {
  // Written as negations so that a NaN length is refused as well.
  if (!(length > 0) || !(length <= kLongestNode)) return {};
  if (length < 1000.0) return every_rail(length);
  const auto strings = std::max<long>(1, std::lround(length / 800.0));
  uint64_t s = uint64_t{node} * 6947159u + 6947159u;
  auto next = [&s] {
    s += kGolden;
    return split_mix(s);
  };
  std::vector<uint32_t> groups(static_cast<size_t>(strings) + 1);
  uint32_t total = 0;
  for (uint32_t& size : groups) {
    // Each group has two or three short rails, chosen by one random bit.
    size = 2 + static_cast<uint32_t>(next() & 1u);
    total += size;
  }
  const double grouped = total * kShortRail;
  if (static_cast<double>(strings) * 200.0 > length - grouped) return every_rail(length);
  std::vector<double> weights(static_cast<size_t>(strings));
  double sum = 0;
  for (double& w : weights) {
    // Long strings differ by a weight from 0.8 up to 1.2; dividing by the sum below makes them
    // fill exactly what the groups leave over.
    w = 0.8 + 0.4 * static_cast<double>(next() >> 11) * 0x1.0p-53;
    sum += w;
  }
  std::vector<double> joints;
  double at = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    // A group of n rails has n + 1 joints, hence the inclusive bound. For 1000 m there is one
    // string; with groups of 2 and 3 rails it is 937.5 m long, giving joints at 0, 12.5, 25,
    // 962.5, 975, 987.5 and 1000, of which keep_inside drops the first and last.
    for (uint32_t k = 0; k <= groups[g]; ++k) joints.push_back(at + k * kShortRail);
    at += groups[g] * kShortRail;
    if (g < weights.size()) at += (length - grouped) * weights[g] / sum;
  }
  keep_inside(joints, length);
  return joints;
}

// Gives a depth from 0.0012 up to 0.0038 that depends only on node and key, so a joint keeps its
// dip.
float joint_dip_depth(uint32_t node, double key) {
  const auto whole = static_cast<uint64_t>(formats::saturate_to_i64(key));
  const uint64_t seed = ((whole * 2654435761ull) ^ (uint64_t{node} << 24) ^ 0x10147ull) + kGolden;
  return static_cast<float>(0.0012 + 0.0026 * split_uniform(seed));
}

void RailJoints::rebuild(uint8_t mode, const std::vector<double>& node_lengths) {
  mode_ = mode;
  lists_.clear();
  if (mode != 1) return;
  lists_.resize(node_lengths.size());
  for (size_t i = 0; i < node_lengths.size(); ++i) {
    lists_[i] = rail_joint_positions(static_cast<uint32_t>(i), node_lengths[i]);
  }
}

const std::vector<double>* RailJoints::joints(uint32_t node) const {
  return mode_ == 1 && node < lists_.size() ? &lists_[node] : nullptr;
}

JointPlace RailJoints::locate(uint32_t node, double length, double offset, bool backwards) const {
  if (const std::vector<double>* list = joints(node)) return locate_in(*list, offset, backwards);
  return locate_simple(length, offset);
}

// The index counts the joints at or before the offset, whichever way the train runs. With joints
// at 25, 50 and 75, offset 50 gives index 2 and distance 0 in both directions, as a joint right at
// the offset counts as behind and ahead. Infinity means no joint that way.
JointPlace RailJoints::locate_in(std::span<const double> joints, double offset, bool backwards) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const auto after = std::upper_bound(joints.begin(), joints.end(), offset);
  const auto index = static_cast<double>(after - joints.begin());
  if (backwards) return {index, after == joints.begin() ? kNone : offset - *(after - 1)};
  const auto ahead = std::lower_bound(joints.begin(), joints.end(), offset);
  return {index, ahead == joints.end() ? kNone : *ahead - offset};
}

// Distance here is measured from the joint behind. On a long node four joints 12.5 m apart repeat
// every 600 m: offset 630 gives k = 1, g = 30 and slot 2, so index 6 and distance 5.
JointPlace RailJoints::locate_simple(double length, double offset) {
  if (length > 2000.0) {
    const double k = std::floor(offset / 600.0);
    const double g = offset - 600.0 * k;
    const double slot = g < 12.5 ? 0.0 : g < 25.0 ? 1.0 : g < 37.5 ? 2.0 : 3.0;
    return {4.0 * k + slot, g - slot * kShortRail};
  }
  const double k = std::floor(offset / 50.0);
  return {k, offset - 50.0 * k};
}

}  // namespace tarvelo::simulation
