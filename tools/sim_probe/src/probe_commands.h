#pragma once
// The probe's commands: each takes the request's fields after its name and gives the answer
// line, or nothing when the fields do not fit.

#include "probe_fields.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo::tools {

// The network and its limits are there only when the probe loaded a route; commands that need
// them are never run without one.
struct ProbeContext {
  const simulation::TrackNetwork* network;
  const simulation::SpeedLimits* limits;
};

using ProbeCommand = std::optional<std::string> (*)(const ProbeContext&, const ProbeArgs&);

struct ProbeCommandEntry {
  std::string_view name;
  size_t fields;  // after the name
  ProbeCommand run;
  bool needs_route = true;
};

std::span<const ProbeCommandEntry> track_commands();     // pose, tpose, near, move
std::span<const ProbeCommandEntry> junction_commands();  // set, request, cancel, release, junction
std::span<const ProbeCommandEntry> item_commands();      // ahead, limit, post
std::span<const ProbeCommandEntry> joint_commands();     // joints, locate, dip, irregularity
std::span<const ProbeCommandEntry> route_commands();     // route

}  // namespace tarvelo::tools
