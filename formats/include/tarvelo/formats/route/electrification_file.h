#pragma once
// Electrification of a route: supply types, catenary types and substations (.electrotype), and
// the electric sections with their feeders and the per-node marks and spans (.electrodb).
// The reader follows no reference between the records; ids may repeat or dangle.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/route/route_file.h"

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct ElectricSupplyType {
  uint32_t id = 0;
  std::string name;
  uint32_t colour = 0;     // 0xRRGGBB
  float voltage = 0;       // volts
  float frequency = 0;     // hertz, 0 for direct current
  float voltage_drop = 0;  // volts per kilometre
};

struct CatenaryType {
  uint32_t id = 0;
  std::string name;
  uint32_t colour = 0;
  std::array<float, 2> position{};
  uint32_t type = 0;
  uint32_t num_wires = 0;
  float burn_q = 0;
};

struct ElectricSubstation {
  uint32_t id = 0;
  std::string name;
  uint32_t supply_type = 0;  // id of an ElectricSupplyType
  RoutePosition position;
  uint32_t phase_num = 0;
  float power = 0;  // megawatts
  float voltage = 0;
  std::array<float, 2> power_decline{};
};

struct ElectricSupplyTypes {
  std::vector<ElectricSupplyType> supply_types;
  std::vector<CatenaryType> catenary_types;
  std::vector<ElectricSubstation> substations;
  std::string error;
};

struct PowerSource {
  uint32_t substation = 0;  // id of an ElectricSubstation, never 0
  uint32_t phase = 0;
  uint32_t active = 0;  // bits 0 and 1 may be rewritten by the section's current source
  std::optional<RoutePosition> feeder_pos{};
  bool use_substation_pos = false;
  float feeder_q = 100;
};

struct ElectricSection {
  uint32_t id = 0;
  std::string name;
  uint32_t basic_catenary_type = 0;
  std::vector<PowerSource> sources;
  int32_t current_source = -1;
};

struct ElectricityMark {
  uint32_t section = 0;  // 0: no voltage from here on
  float offset = 0;      // metres along the node
  uint32_t code = 0;
};

struct CatenarySpan {
  uint32_t catenary_type = 0;
  float offset = 0;
  float length = 0;  // a single span at offset <= 0 with a negative length covers the node
  float value = 0;
  uint32_t code = 0;
};

struct NodeElectrification {
  uint32_t node = 0;
  std::vector<ElectricityMark> electricity;
  std::vector<CatenarySpan> catenary;
};

struct ElectricSections {
  std::vector<ElectricSection> sections;
  std::vector<NodeElectrification> nodes;
  std::string error;
};

struct Electrification {
  bool electrified = false;
  bool electrotype_ok = false;
  bool electrodb_ok = false;
  ElectricSupplyTypes electrotype;
  ElectricSections electrodb;
  std::string error;  // the last problem met
};

Electrification load_electrification(const core::Vfs& vfs, const core::VirtualPath& route_folder);

// The route folder's file with that extension (lower case, with its dot): the one named after
// the route id when it exists, else the only file of the folder with that extension.
std::optional<core::VirtualPath> find_route_data_file(const core::Vfs& vfs,
                                                      const core::VirtualPath& route_folder,
                                                      std::string_view route_id, std::string_view extension);

ElectricSupplyTypes parse_electric_supply_types(std::string_view bytes);
ElectricSections parse_electric_sections(std::string_view bytes);

}  // namespace tarvelo::formats
