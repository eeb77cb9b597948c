#pragma once
// What a Brakes.dll cab's switches stand at, read through its brake tables.

#include <cstdint>

namespace tarvelo::trainplugin {

struct CabBrakeReading {
  std::int32_t valve_position = -1;      // 0..6 for I..VI, -1 none
  std::int32_t valve_switch_state = -1;  // the valve switch's settled state, -1 none
  float reducer_pressure = 0;            // kgf/cm2, 0 none
  std::int32_t combined_mode = 0;        // 0 none, 1 double traction, 2 emergency
  bool valve_367_off = false;            // the valve-367 switch stands off its reference state
  bool operator==(const CabBrakeReading&) const = default;
};

}  // namespace tarvelo::trainplugin
