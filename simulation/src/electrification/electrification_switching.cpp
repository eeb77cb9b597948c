// The panels' and the network's view of the electrification: node stretches, sources and their
// switching.
#include "tarvelo/simulation/electrification/electrification.h"

#include "electrification_wire.h"
#include "tarvelo/simulation/track/track_network.h"

#include <algorithm>

namespace tarvelo::simulation {

// Cuts the node at each point where wire or section may change, judges each piece at its middle
// and joins equal neighbours. On a node of 100 with wire from 20 to 80 and a section marker at 50,
// this gives kind 0 to 20, kind 1 to 50, kind 2 to 80 and kind 0 to 100.
std::vector<WireStretch> Electrification::sections_near(uint32_t node) const {
  const NetworkNode* n = network ? network->node(node) : nullptr;
  if (mode != sections || !n) return {};
  const double length = n->length;
  const auto entry = node_entries.find(node);
  if (entry == node_entries.end()) return {{0, length, 0, -1}};
  const formats::NodeElectrification& e = *entry->second;
  std::vector<double> points{0, length};
  for (const auto& m : e.electricity) points.push_back(m.offset);
  for (const auto& s : e.catenary) {
    points.push_back(s.offset);
    points.push_back(double{s.offset} + s.length);
  }
  // Spans and markers may reach past the node, and a whole-node span has a negative length;
  // clamping turns such points into the node's ends.
  for (double& p : points) p = std::clamp(p, 0.0, length);
  std::sort(points.begin(), points.end());
  std::vector<double> breaks;
  for (const double p : points)
    if (breaks.empty() || p - breaks.back() >= 0.01) breaks.push_back(p);
  std::vector<WireStretch> out;
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    // The middle lies clear of both ends, where wire_at counts a span's edges as covered.
    const double middle = (breaks[i] + breaks[i + 1]) / 2;
    WireStretch s{breaks[i], breaks[i + 1], 0, -1};
    if (electric_wire::wire_at(e, middle)) {
      s.kind = 1;
      if (const auto m = electric_wire::marker_at(e, middle)) {
        const auto index = section_index.find(e.electricity[*m].section);
        // Kind 2 means a known section here, whether or not it has voltage, unlike in supply_at.
        if (e.electricity[*m].section != 0 && index != section_index.end())
          s.kind = 2, s.section = index->second;
      }
    }
    if (!out.empty() && out.back().kind == s.kind && out.back().section == s.section)
      out.back().to = s.to;
    else
      out.push_back(s);
  }
  return out;
}

int32_t Electrification::section_source(int32_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= current_source.size()) return -1;
  return current_source[static_cast<size_t>(section)];
}

const formats::ElectricSupplyType* Electrification::section_supply_type(int32_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= data.electrodb.sections.size()) return nullptr;
  const auto& sources = data.electrodb.sections[static_cast<size_t>(section)].sources;
  const int32_t current = section_source(section);
  // With no source chosen, the section's first source stands for its type.
  const size_t s = current >= 0 ? static_cast<size_t>(current) : 0;
  if (s >= sources.size()) return nullptr;
  const formats::ElectricSubstation* sub = find_substation(sources[s].substation);
  return sub ? supply_type(sub->supply_type) : nullptr;
}

// A source outside the list clears the choice but keeps the flags, so section_supply goes back to
// ranking the sources when there are several.
void Electrification::set_section_feed(int32_t section, int32_t source) {
  if (section < 0 || static_cast<size_t>(section) >= current_source.size()) return;
  const size_t j = static_cast<size_t>(section);
  auto& flags = source_flags[j];
  if (source < 0 || static_cast<size_t>(source) >= flags.size()) {
    current_source[j] = -1;
    return;
  }
  current_source[j] = source;
  // The chosen source gets both bits and the others only bit 2: choosing source 1 of three gives
  // 2, 3, 2. section_supply needs both bits from a picked source.
  for (size_t s = 0; s < flags.size(); ++s) flags[s] = 2u | (s == static_cast<size_t>(source) ? 1u : 0u);
}

void Electrification::set_section_power(uint32_t section_id, int32_t value) {
  // The first call saves all sections, even if its id is unknown. Value -1 later returns a section
  // to that moment, not to the loaded data.
  if (!saved) {
    saved = true;
    saved_current_source = current_source;
    saved_source_flags = source_flags;
  }
  const auto index = section_index.find(section_id);
  if (index == section_index.end()) return;
  const size_t j = static_cast<size_t>(index->second);
  if (value == -1) {
    current_source[j] = saved_current_source[j];
    source_flags[j] = saved_source_flags[j];
  } else if (value < -1) {
    // Both have to be cleared: without a current source phase matching is skipped, and with flags
    // 0 no source may feed.
    current_source[j] = -1;
    std::fill(source_flags[j].begin(), source_flags[j].end(), 0u);
  } else {
    set_section_feed(index->second, value);
  }
}

// Value -1 removes the override, so the marker's own section applies again; supply_at gives the
// other values their meaning.
void Electrification::set_phase(uint32_t node, uint32_t marker, int32_t value) {
  if (value == -1)
    overrides.erase({node, marker});
  else
    overrides[{node, marker}] = value;
}

void Electrification::set_substation_taps(uint32_t substation, std::vector<float> taps) {
  // An empty list hands the voltage back to the state's set voltage or the substation's own.
  substation_states[substation].taps = std::move(taps);
}

// The taps are kept and go before the voltage given here once the substation is on again.
void Electrification::set_substation_off(uint32_t substation, bool off, float voltage) {
  SubstationState& state = substation_states[substation];
  state.off = off;
  state.voltage = voltage;
}

std::unique_ptr<Electrification> load_electrification(const core::Vfs& vfs, const core::VirtualPath& route,
                                                      const TrackNetwork* network) {
  // The network is kept as a plain pointer, so it has to outlive the result.
  return std::make_unique<Electrification>(formats::load_electrification(vfs, route), network);
}

}  // namespace tarvelo::simulation
