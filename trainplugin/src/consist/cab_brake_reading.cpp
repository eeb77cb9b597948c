// Where the Brakes.dll switches of a cab stand, through the cab's brake tables.

#include <tarvelo/formats/stock/wagon_definition.h>

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/settings/cab_brake_tables.h"

namespace tarvelo::trainplugin {
namespace {

// The settled state of the control that a Brakes.dll switch id names, or -1.
std::int32_t state_of(std::span<const dllhost::ControlRecord> controls, std::int32_t id) {
  // A negative id must be turned away before the cast, which would make it a huge index. The
  // settled state may itself be negative, so callers test the result for 0 or more.
  if (id < 0 || static_cast<std::size_t>(id) >= controls.size()) return -1;
  return controls[static_cast<std::size_t>(id)].settled;
}

}  // namespace

// Each switch is handled on its own: one without a control or a usable table entry leaves its
// field as `start` had it.
CabBrakeReading CabBrakeTables::read(const formats::EngineDefinition& brakes,
                                     std::span<const dllhost::ControlRecord> controls,
                                     const CabBrakeReading& start) const {
  CabBrakeReading r = start;
  if (const std::int32_t p = state_of(controls, brakes.br_395id1); p >= 0) {
    r.valve_switch_state = p;
    const auto at = static_cast<std::size_t>(p);
    // Without a table the state itself is the position, if within 0..6. With the table {0, 1, -1},
    // state 2 gives -1: valve_switch_state becomes 2, but valve_position stays.
    const std::int32_t position = valve_positions.empty()       ? (p < 7 ? p : -1)
                                  : at < valve_positions.size() ? valve_positions[at]
                                                                : -1;
    if (position >= 0) r.valve_position = position;
  }
  if (const std::int32_t q = state_of(controls, brakes.br_redid1);
      q >= 0 && static_cast<std::size_t>(q) < reducer_pressures.size() && reducer_pressures[q] > 0)
    r.reducer_pressure = reducer_pressures[q];
  // Unlike a pressure of 0, mode 0 is written too, so it clears a mode set in `start`.
  if (const std::int32_t m = state_of(controls, brakes.br_kkid1);
      m >= 0 && static_cast<std::size_t>(m) < combined_modes.size())
    r.combined_mode = static_cast<std::int8_t>(combined_modes[m]);
  // With br_367oppol at 1, state 0 reads as off and state 1 as on; a negative br_367oppol leaves
  // the field alone.
  if (const std::int32_t s = state_of(controls, brakes.br_367id1); s >= 0 && brakes.br_367oppol >= 0)
    r.valve_367_off = s != brakes.br_367oppol;
  return r;
}

CabBrakeReading LegacyConsist::cab_reading(std::uint64_t g, std::uint64_t j) const {
  const Impl& c = *impl_;
  const std::uint64_t u = c.resolve(g, j);
  const Outputs& o = *c.outputs;
  // The three vectors are sized separately, so the index is checked against each.
  if (!o.received || u >= o.units.size() || u >= c.units.size() || u >= c.cab_interiors.size()) return {};
  const formats::WagonDefinition* wagon = c.units[u].wagon;
  if (!wagon || !wagon->engine || !wagon->engine->has_brakes_library) return {};
  const CabBrakeTables tables = make_cab_brake_tables(*wagon->engine, c.cab_interiors[u]);
  return tables.read(*wagon->engine, o.units[u].controls, {});
}

}  // namespace tarvelo::trainplugin
