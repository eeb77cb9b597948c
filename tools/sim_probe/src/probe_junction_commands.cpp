/*
 * Sets, requests, gives back and shows junctions of the loaded network on behalf of a numbered
 * holder. The commands pass their fields straight to the network, and junction reads the state
 * back, so a script can check the effect of the others.
 */
#include "probe_commands.h"

namespace tarvelo::tools {
namespace {

std::optional<std::string> set(const ProbeContext& c, const ProbeArgs& a) {
  // The order is junction, branch, holder; request takes the holder before the branch.
  const auto junction = a.u32(0), branch = a.u32(1);
  const auto holder = a.u64(2);
  if (!junction || !branch || !holder) return std::nullopt;
  return ProbeLine().add(c.network->set_junction(*junction, *branch, *holder)).str();
}

std::optional<std::string> request(const ProbeContext& c, const ProbeArgs& a) {
  const auto junction = a.u32(0), branch = a.u32(2);
  const auto holder = a.u64(1);
  if (!junction || !holder || !branch) return std::nullopt;
  c.network->request_junction(*junction, *holder, *branch);
  // Says only that the fields were read and the request handed on, not that the junction was
  // granted.
  return std::string(kOk);
}

// cancel and release: a junction and a holder, answered with ok.
template <void (simulation::TrackNetwork::*op)(uint32_t, simulation::JunctionHolder) const>
std::optional<std::string> for_holder(const ProbeContext& c, const ProbeArgs& a) {
  const auto junction = a.u32(0);
  const auto holder = a.u64(1);
  if (!junction || !holder) return std::nullopt;
  (c.network->*op)(*junction, *holder);
  return std::string(kOk);
}

std::optional<std::string> junction(const ProbeContext& c, const ProbeArgs& a) {
  const auto index = a.u32(0);
  if (!index) return std::nullopt;
  const simulation::JunctionState* s = c.network->junction(*index);
  if (!s) return std::string(kNone);
  ProbeLine line;
  // The fixed fields come first, ending with the number of requests; then one holder:metres word
  // per clearance entry, so the line's length varies.
  line.add(s->branch).add(s->main_branch).add(s->occupied).add(uint64_t{s->requests.size()});
  for (const auto& [holder, metres] : s->clearance) line.joined(holder, metres);
  return line.str();
}

constexpr ProbeCommandEntry kCommands[] = {
    {"set", 3, set},
    {"request", 3, request},
    {"cancel", 2, for_holder<&simulation::TrackNetwork::cancel_request>},
    {"release", 2, for_holder<&simulation::TrackNetwork::release_junction>},
    {"junction", 1, junction},
};

}  // namespace

std::span<const ProbeCommandEntry> junction_commands() { return kCommands; }

}  // namespace tarvelo::tools
