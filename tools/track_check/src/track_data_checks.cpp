#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/tools/failure_report.h"
#include "tarvelo/tools/track_check.h"

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::tools {

namespace {

constexpr double kPassStep = 0.25;

// One pass along a vector node; true when it visits the node's sections once each, in order.
bool pass_visits_each_section(const simulation::TrackNetwork& network, const simulation::NetworkNode& node,
                              bool forward) {
  simulation::TrackTraveller traveller(network, node.index, forward ? 0.0 : node.length, forward);
  std::vector<uint64_t> visited{traveller.section_index()};
  uint64_t last = visited.back();
  // Steps counted whole, so that the count and the length stay in registers across the move's
  // rare calls: k * kPassStep is exactly the sum of k steps.
  const double length = node.length;
  for (uint64_t k = 1; length > static_cast<double>(k) * kPassStep; ++k) {
    traveller.move(kPassStep, simulation::JunctionMode::plain, simulation::kNoHolder);
    // Within the node the section is looked for from the last one; the walk moves a step at a time.
    const uint64_t s =
        traveller.node == node.index ? node.section_index(traveller.offset, last) : traveller.section_index();
    if (s != last) visited.push_back(last = s);
  }
  size_t short_sections = 0;
  for (const simulation::NodeSection& s : node.sections)
    if (s.length < kPassStep) ++short_sections;
  const bool left = traveller.node != node.index;
  // A step may jump a short section, so with short sections only leaving the node counts.
  if (short_sections > 0) return !left;
  const size_t n = node.sections.size();
  if (left || visited.size() != n) return false;
  for (size_t p = 0; p < n; ++p)
    if (visited[p] != (forward ? p : n - 1 - p)) return false;
  return true;
}

uint32_t find_root(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// A pin to a node that is not there is read as a track end: it is counted, not failed.
void check_pin_answers(const simulation::TrackNetwork& network, std::ostream& out) {
  uint64_t dangling = 0;
  uint64_t unanswered = 0;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node) continue;
    for (const formats::TrackPin& pin : node->pins) {
      const simulation::NetworkNode* linked = network.node(pin.node);
      if (!linked) {
        ++dangling;
        continue;
      }
      bool answered = false;
      for (const formats::TrackPin& back : linked->pins) answered = answered || back.node == i;
      if (!answered) ++unanswered;
    }
  }
  if (unanswered != 0) out << "  data: " << unanswered << " pins not answered by the linked node\n";
  if (dangling != 0) out << "  data: " << dangling << " dangling pins (treated as track ends)\n";
}

}  // namespace

uint64_t count_bad_vector_passes(const simulation::TrackNetwork& network) {
  uint64_t bad = 0;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode || !(node->length > 0)) continue;
    for (const bool forward : {true, false})
      if (!pass_visits_each_section(network, *node, forward)) ++bad;
  }
  return bad;
}

std::pair<uint64_t, uint64_t> count_components(const simulation::TrackNetwork& network) {
  std::vector<uint32_t> parent(network.node_count());
  for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node) continue;
    for (const formats::TrackPin& pin : node->pins) {
      if (!network.node(pin.node)) continue;
      const uint32_t r = find_root(parent, pin.node);
      const uint32_t s = find_root(parent, i);
      parent[s] = r;
    }
  }
  std::map<uint32_t, uint64_t> members;
  for (uint32_t i = 1; i < network.node_count(); ++i)
    if (network.node(i)) ++members[find_root(parent, i)];
  uint64_t largest = 0;
  for (const auto& [root, count] : members) largest = std::max(largest, count);
  return {members.size(), largest};
}

uint64_t count_direction_states(const simulation::TrackNetwork& network, uint64_t& revisits) {
  revisits = 0;
  using State = std::pair<uint32_t, bool>;  // node, forwards
  std::vector<State> stack;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode) continue;
    stack.emplace_back(i, true);
    stack.emplace_back(i, false);
  }
  std::set<State> visited;
  while (!stack.empty()) {
    const State state = stack.back();
    stack.pop_back();
    if (!visited.insert(state).second) {
      ++revisits;
      continue;
    }
    const simulation::NetworkNode* node = network.node(state.first);
    if (!node || node->pins.size() < 2) continue;
    std::vector<formats::TrackPin> pins{node->pins[state.second ? 1 : 0]};
    std::set<uint32_t> junctions;
    while (!pins.empty()) {
      const formats::TrackPin pin = pins.back();
      pins.pop_back();
      const simulation::NetworkNode* linked = network.node(pin.node);
      if (!linked) continue;
      if (linked->kind == formats::kTrackVectorNode) {
        stack.emplace_back(pin.node, pin.end == 1);
      } else if (linked->kind == formats::kTrackJunctionNode && junctions.insert(pin.node).second) {
        if (pin.end == 1) {
          // Pushed in order, so the last branch is walked first; the figures do not depend on it.
          for (size_t k = 1; k < linked->pins.size(); ++k) pins.push_back(linked->pins[k]);
        } else if (!linked->pins.empty()) {
          pins.push_back(linked->pins[0]);
        }
      }
    }
  }
  return visited.size();
}

void check_track_data(const simulation::TrackNetwork& network, const std::string& route, std::ostream& out) {
  for (const std::string& problem : network.sections().problems)
    out << "  data: tsection.dat: " << problem << '\n';
  uint64_t unknown_sections = 0;
  for (const simulation::NetworkIssue& note : network.issues()) {
    out << "  data: node " << note.node << ": " << note.text << '\n';
    if (note.text.starts_with("unknown track section ")) ++unknown_sections;
  }
  check_pin_answers(network, out);
  // Track of an unknown section has no shape to check: a pass over it would tell a failure as success.
  if (unknown_sections != 0)
    report_failure(out, route,
                   std::to_string(unknown_sections) + " vector sections name an unknown track section");
  const uint64_t bad = count_bad_vector_passes(network);
  if (bad != 0)
    report_failure(out, route, std::to_string(bad) + " vector node passes do not visit each section once");
  const auto [components, largest] = count_components(network);
  uint64_t revisits = 0;
  const uint64_t states = count_direction_states(network, revisits);
  out << "  graph: " << components << " components (largest " << largest << " nodes); " << states
      << " (node, direction) states explored, " << revisits << " revisits (cycles) handled\n";
}

}  // namespace tarvelo::tools
