// The supply at a pantograph: which wire, which section, which source and what voltage is left.
#include "tarvelo/simulation/electrification/electrification.h"

#include "electrification_wire.h"
#include "tarvelo/simulation/track/track_network.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

Electrification::Electrification(formats::Electrification in, const TrackNetwork* net)
    : data(std::move(in)), network(net) {
  // The most detailed usable data wins: sections first, then a single supply for the whole route,
  // then the engine's own voltage. A database that was read but holds no sections falls through to
  // the next choice.
  if (data.electrodb_ok && !data.electrodb.sections.empty())
    mode = sections;
  else if (data.electrotype_ok && !data.electrotype.supply_types.empty())
    mode = one_supply;
  else if (data.electrified)
    mode = engine_supply_only;
  else
    mode = not_electrified;
  const auto& list = data.electrodb.sections;
  for (size_t j = 0; j < list.size(); ++j) {
    // current_source, source_flags and the section list share the index j. A current source
    // outside the section's list becomes -1, no choice: with two sources, index 2 is already out
    // of range. These are working copies, so switching leaves the loaded data alone.
    const int32_t current = list[j].current_source;
    current_source.push_back(current >= 0 && static_cast<size_t>(current) < list[j].sources.size() ? current
                                                                                                   : -1);
    auto& flags = source_flags.emplace_back();
    for (const formats::PowerSource& s : list[j].sources) flags.push_back(s.active);
    section_index[list[j].id] = static_cast<int32_t>(j);
  }
  // The map keeps pointers into data.electrodb.nodes, which therefore must not change afterwards.
  // The first entry for a node wins, and entries for unknown nodes or nodes of another kind are
  // dropped.
  for (const formats::NodeElectrification& entry : data.electrodb.nodes) {
    const NetworkNode* n = network ? network->node(entry.node) : nullptr;
    if (n && n->kind == formats::kTrackVectorNode) node_entries.try_emplace(entry.node, &entry);
  }
}

const formats::ElectricSupplyType* Electrification::supply_type(uint32_t id) const {
  for (const auto& t : data.electrotype.supply_types)
    if (t.id == id) return &t;
  return nullptr;
}

const formats::ElectricSubstation* Electrification::find_substation(uint32_t id) const {
  for (const auto& s : data.electrotype.substations)
    if (s.id == id) return &s;
  return nullptr;
}

// Gives the voltage and frequency of one source as they arrive at the pose. A switched state
// replaces the substation's own voltage in the order off, taps, set voltage; a negative set
// voltage leaves the substation's own in force. Feeder percentage and distance loss come after
// that, so they also act on switched values.
Electrification::Source Electrification::source_supply(const formats::PowerSource& source,
                                                       const WorldPose& pose) const {
  const formats::ElectricSubstation* sub = find_substation(source.substation);
  if (!sub) return {};
  float volts = sub->voltage;
  if (const auto state = substation_states.find(sub->id); state != substation_states.end()) {
    const SubstationState& st = state->second;
    if (st.off)
      volts = 0;
    else if (!st.taps.empty())
      // Phases count from 1; a phase 0 takes the first tap.
      volts = st.taps[std::min<size_t>(source.phase == 0 ? 0 : source.phase - 1, st.taps.size() - 1)];
    else if (st.voltage >= 0)
      volts = st.voltage;
  }
  volts *= source.feeder_q / 100.0f;
  const formats::ElectricSupplyType* type = supply_type(sub->supply_type);
  const std::optional<formats::RoutePosition> feeder =
      source.use_substation_pos ? std::optional(sub->position) : source.feeder_pos;
  // The loss is in volts per kilometre of straight-line distance, with tiles 2048 m wide. A drop
  // of 50 over exactly one tile takes 50 * 2.048 = 102.4 volts. Without a feeder position there is
  // no loss.
  if (type && type->voltage_drop != 0 && feeder) {
    const double dx = (pose.tile_x - feeder->tile_x) * 2048.0 + (pose.x - feeder->x);
    const double dz = (pose.tile_z - feeder->tile_z) * 2048.0 + (pose.z - feeder->z);
    volts -= static_cast<float>(type->voltage_drop * std::hypot(dx, dz) / 1000.0);
  }
  return {std::max(0.0f, volts), type ? type->frequency : 0.0f};
}

// Finds the supply over one place on a node. Kind 1 means a wire without voltage and kind 2 a wire
// with voltage, so each early return after the wire is found reports a dead wire. Modes without
// sections answer at once and do not look at the node.
LineSupply Electrification::supply_at(uint32_t node, double offset, const WorldPose& pose,
                                      const formats::EngineDefinition* engine) const {
  LineSupply out;
  const uint8_t m = engine_supply && data.electrified ? uint8_t{engine_supply_only} : mode;
  if (m == one_supply) {
    const auto& first = data.electrotype.supply_types.front();
    out.kind = 2;
    out.voltage = first.voltage;
    out.frequency = first.frequency;
    return out;
  }
  if (m == engine_supply_only) {
    out.kind = 2;
    out.voltage = 3000;
    if (engine && !engine->line_voltages.empty()) {
      const auto& range = engine->line_voltages.front().values;
      // The middle of the engine's first range stands for the line: 2200 to 4000 gives 3100. The
      // frequency is that range's upper bound.
      out.voltage = (range[0] + range[1]) / 2;
      out.frequency = range[3];
    }
    return out;
  }
  if (m != sections) return out;
  const auto entry = node_entries.find(node);
  if (entry == node_entries.end()) return out;
  const formats::NodeElectrification& e = *entry->second;
  const auto wire = electric_wire::wire_at(e, offset);
  if (!wire) return out;
  out.kind = 1;
  out.wire_rating = -1;
  // A catenary type of `type` 1 is contact wire; its `burn_q` is the current the wire carries.
  for (const uint32_t type : *wire) {
    for (const formats::CatenaryType& c : data.electrotype.catenary_types) {
      if (c.id != type || c.type != 1) continue;
      const float limit = c.burn_q;
      // The highest rating wins, but a single 0 overrides all others and stays: 600 and 900 give
      // 900, 600 and 0 give 0. With 0 or -1 collect_current adds no heat to the wire.
      if (out.wire_rating < 0 || limit == 0 || (out.wire_rating > 0 && limit > out.wire_rating))
        out.wire_rating = limit;
    }
  }
  const auto marker = electric_wire::marker_at(e, offset);
  if (!marker) return out;
  size_t at = *marker;
  int32_t chosen = -1;
  // The value's meaning depends on the marker. In a gap, section 0, 1 and 2 pick a neighbour, and
  // any other value leaves the gap dead. In a real section a value below -1 cuts the supply and
  // one from 0 up names a source.
  if (const auto o = overrides.find({node, static_cast<uint32_t>(at)}); o != overrides.end()) {
    if (e.electricity[at].section == 0) {
      // A gap takes the section before or after it.
      if (o->second == 1) {
        if (at == 0) return out;
        --at;
      } else if (o->second == 2) {
        if (at + 1 >= e.electricity.size()) return out;
        ++at;
      }
    } else if (o->second < -1) {
      return out;
    } else {
      chosen = o->second;
    }
  }
  const uint32_t id = e.electricity[at].section;
  const auto index = id == 0 ? section_index.end() : section_index.find(id);
  if (index == section_index.end()) return out;
  out.section = index->second;
  return section_supply(out, chosen, pose, engine);
}

// Picks the source that feeds a section and fills in the supply. Returning out untouched leaves
// the wire dead, as supply_at prepared it.
LineSupply Electrification::section_supply(LineSupply out, int32_t chosen, const WorldPose& pose,
                                           const formats::EngineDefinition* engine) const {
  const size_t j = static_cast<size_t>(out.section);
  const auto& sources = data.electrodb.sections[j].sources;
  const auto& flags = source_flags[j];
  const auto feed = [&](size_t s, const Source& supply) {
    out.source = static_cast<int32_t>(s);
    out.voltage = supply.voltage;
    out.frequency = supply.frequency;
    out.kind = supply.voltage > 0 ? 2 : 1;
    return out;
  };
  // Phase matching goes before any chosen source and does not ask the flags. The engine's ranges
  // are tried in their order, so an earlier range beats an earlier source. The comparison uses the
  // substation's listed voltage, not the switched or reduced one.
  if (phase_matching && engine && sources.size() >= 2 && current_source[j] >= 0) {
    for (const formats::LineVoltage& range : engine->line_voltages) {
      const auto& r = range.values;
      for (size_t s = 0; s < sources.size(); ++s) {
        const formats::ElectricSubstation* sub = find_substation(sources[s].substation);
        const formats::ElectricSupplyType* type = sub ? supply_type(sub->supply_type) : nullptr;
        if (!sub || !type) continue;
        if (sub->voltage >= r[0] && sub->voltage <= r[1] && type->frequency >= r[2] &&
            type->frequency <= r[3])
          return feed(s, source_supply(sources[s], pose));
      }
    }
  }
  int32_t pick = -1;
  if (chosen >= 0 && static_cast<size_t>(chosen) < sources.size())
    pick = chosen;
  else if (sources.size() == 1)
    pick = 0;
  else if (current_source[j] >= 0)
    pick = current_source[j];
  if (pick < 0) {
    // No choice made: the sources that may feed are ranked by the voltage they give.
    std::vector<std::pair<Source, size_t>> ranked;
    for (size_t s = 0; s < sources.size(); ++s) {
      if ((flags[s] & 3) == 0) continue;
      const Source supply = source_supply(sources[s], pose);
      if (supply.voltage > 0) ranked.emplace_back(supply, s);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first.voltage > b.first.voltage; });
    // Two live sources may feed with either flag bit set, while a lone one needs both. The stable
    // sort above keeps list order among equal voltages.
    if (ranked.empty() || (ranked.size() == 1 && (flags[ranked[0].second] & 3) != 3)) return out;
    Source best = ranked[0].first;
    // Two sources at 15000 and 14000 volts with 50 and 16.7 Hz give 15000 volts at 16.7 Hz.
    if (ranked.size() > 1) best.frequency = std::min(best.frequency, ranked[1].first.frequency);
    return feed(ranked[0].second, best);
  }
  if ((flags[static_cast<size_t>(pick)] & 3) != 3) return out;
  return feed(static_cast<size_t>(pick), source_supply(sources[static_cast<size_t>(pick)], pose));
}

bool accepts_supply(const formats::EngineDefinition& engine, float voltage, float frequency) {
  // Written as a negation so that a NaN voltage is refused too.
  if (!(voltage > 0)) return false;
  if (engine.line_voltages.empty()) return true;
  // Only the frequency is compared with the ranges; any voltage above zero passes this test.
  return std::any_of(
      engine.line_voltages.begin(), engine.line_voltages.end(),
      [&](const formats::LineVoltage& r) { return frequency >= r.values[2] && frequency <= r.values[3]; });
}

}  // namespace tarvelo::simulation
