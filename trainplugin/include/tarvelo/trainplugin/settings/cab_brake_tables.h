#pragma once
// The labels of a Brakes.dll cab's driver's brake valve, pressure reducer and combined valve, read
// once into valve positions, charging pressures and modes, one entry per switch state.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <tarvelo/dllhost/raw_records.h>
#include <tarvelo/formats/cabs/cab_interior.h>

#include "tarvelo/trainplugin/cab_brake_reading.h"

namespace tarvelo::formats {
struct EngineDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {

struct CabBrakeTables {
  std::vector<std::int8_t> valve_positions;  // 0..6 for I..VI, -1 where a label gives none
  std::vector<float> reducer_pressures;      // kgf/cm2, 0 where a label gives none
  std::vector<std::uint8_t> combined_modes;  // 0 none, 1 double traction, 2 emergency

  // `start` with what the Brakes.dll switches among a unit's cab controls give replaced.
  CabBrakeReading read(const formats::EngineDefinition& brakes,
                       std::span<const dllhost::ControlRecord> controls, const CabBrakeReading& start) const;
};

// From the switches that the engine's Brakes.dll parameters name.
CabBrakeTables make_cab_brake_tables(const formats::EngineDefinition& brakes,
                                     const formats::InteriorDetails& cab);

std::vector<std::int8_t> crane_positions(const formats::InteriorDetails::Switch& valve);
// The valve position (0..6) that a label names, Roman or in words, or -1.
std::int32_t parse_crane_position(std::string_view label);
// The first number of a label when it lies within 3..8, else 0.
float parse_reducer_pressure(std::string_view label);

}  // namespace tarvelo::trainplugin
