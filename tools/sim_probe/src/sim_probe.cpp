/*
 * Answers one request line at a time: the first field picks a command from the tables, the field
 * count and the need for a route are checked, and the command's reply or an error text comes back.
 * The network belongs to the probe, so a junction set by one request stays set for the next.
 */
#include "tarvelo/tools/sim_probe.h"

#include "probe_commands.h"

#include <array>

namespace tarvelo::tools {
namespace {

const ProbeCommandEntry* find_command(std::string_view name) {
  // The tables are searched in this order and the first match wins.
  for (const auto group : std::array{track_commands(), junction_commands(), item_commands(), joint_commands(),
                                     route_commands()}) {
    for (const ProbeCommandEntry& entry : group) {
      if (entry.name == name) return &entry;
    }
  }
  return nullptr;
}

}  // namespace

SimProbe::SimProbe() = default;

SimProbe::SimProbe(std::unique_ptr<simulation::TrackNetwork> network, float default_limit)
    : network_(std::move(network)) {
  // Without a network there is nothing to build limits on, so limits_ stays empty.
  if (network_) limits_.emplace(*network_, default_limit);
}

SimProbe::~SimProbe() = default;

std::string SimProbe::answer(std::string_view line) {
  std::vector<std::string_view> fields = split_fields(line);
  if (fields.empty()) return "error empty request";
  const ProbeCommandEntry* command = find_command(fields.front());
  if (!command) return "error unknown command " + std::string(fields.front());
  if (fields.size() - 1 != command->fields) {
    return "error " + std::string(command->name) + " takes " + std::to_string(command->fields) + " fields";
  }
  if (command->needs_route && !network_) return "error " + std::string(command->name) + " needs a route";
  // With the command word gone, the arguments count from 0.
  fields.erase(fields.begin());
  const auto reply = command->run(ProbeContext{network_.get(), speed_limits()}, ProbeArgs(std::move(fields)));
  return reply ? *reply : "error bad field in " + std::string(command->name);
}

}  // namespace tarvelo::tools
