/*
 * Puts the rail-joint and track-irregularity models behind commands that work from numbers in the
 * request alone. A node number and a length stand in for a piece of track, so the context goes
 * unused and its pointers may be null.
 */
#include "probe_commands.h"
#include "tarvelo/simulation/track/rail_joints.h"
#include "tarvelo/simulation/track/track_irregularity.h"

namespace tarvelo::tools {
namespace {

std::optional<std::string> joints(const ProbeContext&, const ProbeArgs& a) {
  const auto node = a.u32(0);
  const auto length = a.number(1);
  if (!node || !length) return std::nullopt;
  const auto positions = simulation::rail_joint_positions(*node, *length);
  ProbeLine line;
  // The count goes first, so a reader knows how many positions follow; with no joints the answer
  // is "0".
  line.add(uint64_t{positions.size()});
  for (const double p : positions) line.add(p);
  return line.str();
}

std::optional<std::string> locate(const ProbeContext&, const ProbeArgs& a) {
  const auto node = a.u32(0);
  const auto length = a.number(1), offset = a.number(2);
  const auto backwards = a.flag(3);
  const auto model = a.u32(4);
  if (!node || !length || !offset || !backwards || !model) return std::nullopt;
  const simulation::JointPlace place =
      *model == 1 ? simulation::RailJoints::locate_in(simulation::rail_joint_positions(*node, *length),
                                                      *offset, *backwards)
                  : simulation::RailJoints::locate_simple(*length, *offset);
  return ProbeLine().add_fixed(place.index, 0).add(place.distance).str();
}

std::optional<std::string> dip(const ProbeContext&, const ProbeArgs& a) {
  const auto node = a.u32(0);
  const auto key = a.number(1);
  if (!node || !key) return std::nullopt;
  // Nine decimals keep small depths apart: 0.0000012 would print as 0.000001 with the usual six.
  return ProbeLine().add_fixed(simulation::joint_dip_depth(*node, *key), 9).str();
}

std::optional<std::string> irregularity(const ProbeContext&, const ProbeArgs& a) {
  const auto node = a.u32(0);
  const auto length = a.number(1), offset = a.number(2), averaging = a.number(3);
  if (!node || !length || !offset || !averaging) return std::nullopt;
  const auto r = simulation::track_irregularity(*node, *length, *offset, *averaging);
  return ProbeLine().add_fixed(r.vertical, 9).add_fixed(r.lateral, 9).add_fixed(r.cross_level, 9).str();
}

// The false lets these run without a route; it must be given, as needs_route is true by default.
constexpr ProbeCommandEntry kCommands[] = {
    {"joints", 2, joints, false},
    {"locate", 5, locate, false},
    {"dip", 2, dip, false},
    {"irregularity", 4, irregularity, false},
};

}  // namespace

std::span<const ProbeCommandEntry> joint_commands() { return kCommands; }

}  // namespace tarvelo::tools
