/*
 * Searches a route between two places on the network and prints its length and legs, or "none"
 * when the search finds no valid one.
 */
#include "probe_commands.h"
#include "tarvelo/simulation/traffic/route_search.h"

namespace tarvelo::tools {
namespace {

// route NODE OFFSET F|B TARGET_NODE TARGET_OFFSET: the length and one word per leg.
std::optional<std::string> route(const ProbeContext& c, const ProbeArgs& a) {
  const auto node = a.u32(0), target = a.u32(3);
  const auto offset = a.number(1), target_offset = a.number(4);
  const auto facing = a.text(2);
  if (!node || !target || !offset || !target_offset || (facing != "F" && facing != "B")) return std::nullopt;
  // The target goes to the search twice, as node and offset and as a path point, and both must
  // name the same place.
  simulation::PathPoint to;
  to.node = *target;
  to.offset = *target_offset;
  const simulation::RouteResult r =
      simulation::search_route(*c.network, {*node, *offset, facing == "F"}, *target, *target_offset, to);
  if (!r.valid) return std::string(kNone);
  ProbeLine line;
  line.add(r.length);
  // The sign gives the direction over the leg: "12+ 15-" runs forward over node 12, then backward
  // over node 15.
  for (const simulation::TrackLeg& leg : r.legs)
    line.add(std::to_string(leg.node) + (leg.forward ? "+" : "-"));
  return line.str();
}

constexpr ProbeCommandEntry kCommands[] = {
    {"route", 5, route},
};

}  // namespace

std::span<const ProbeCommandEntry> route_commands() { return kCommands; }

}  // namespace tarvelo::tools
