#pragma once
// The supply of electric engines on a route: which power source feeds a pantograph at its place,
// the voltage left after the drop along the line, the load of each substation phase, and contact
// wire that burns under too much current for too long.
//
// Other names of the same operations: feed_choice is section_source, set_wire_burnt is
// set_substation_off and set_wire_state is set_substation_taps; a car's line supply and line
// current are set with the train's set_line_supply and set_pantograph_state.

#include "tarvelo/formats/route/electrification_file.h"
#include "tarvelo/formats/stock/engine_definition.h"
#include "tarvelo/simulation/track/world_pose.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::simulation {

class TrackNetwork;
class Train;

struct LineSupply {
  uint8_t kind = 0;  // 0 no wire, 1 wire without voltage, 2 supplied
  float voltage = 0;
  float frequency = 0;
  int32_t section = -1;  // index in the section list
  int32_t source = -1;
  float wire_rating = 1;  // A; -1 when the wire's type gives none

  bool operator==(const LineSupply&) const = default;
};

struct WireStretch {
  double from = 0;
  double to = 0;
  uint8_t kind = 0;  // 0 no wire, 1 wire of no known section, 2 wire of a section
  int32_t section = -1;

  bool operator==(const WireStretch&) const = default;
};

struct SubstationState {
  bool off = false;
  float voltage = -1;  // used when 0 or more and there are no taps
  std::vector<float> taps;
};

struct PowerLogEntry {
  uint32_t substation = 0;
  uint32_t phase = 0;
  double energy = 0;  // J
  double seconds = 0;
};

struct WireBurn {
  uint64_t train = 0;
  uint64_t car = 0;
  float current = 0;  // A per pantograph
};

struct SubstationLoad {
  uint32_t substation = 0;
  uint32_t phase = 0;
  double power = 0;   // W, averaged over the last closed period
  double energy = 0;  // J of the running period
  double seconds = 0;
};

// The highest voltage of a train's cable groups and that group's frequency.
struct GroupSupply {
  float voltage = 0;
  float frequency = 0;
};

class Electrification {
 public:
  enum Mode : uint8_t { sections = 0, one_supply = 1, engine_supply_only = 2, not_electrified = 3 };

  // The network must outlive the model; it may be null (no node has wire then).
  Electrification(formats::Electrification data, const TrackNetwork* network);
  // The node entries point into `data`.
  Electrification(const Electrification&) = delete;
  Electrification& operator=(const Electrification&) = delete;

  LineSupply supply_at(uint32_t node, double offset, const WorldPose& pose,
                       const formats::EngineDefinition* engine) const;
  // `raised`: per car its raised pantographs as bits; missing entries count as none.
  GroupSupply collect_current(Train& train, std::span<const uint8_t> raised, double dt);
  void age_wires(double dt);
  std::vector<WireStretch> sections_near(uint32_t node) const;

  int32_t section_source(int32_t section) const;
  const formats::ElectricSubstation* find_substation(uint32_t id) const;
  const std::map<std::pair<uint32_t, uint32_t>, SubstationLoad>& substation_list() const { return loads; }
  const formats::ElectricSupplyType* section_supply_type(int32_t section) const;

  void set_section_feed(int32_t section, int32_t source);
  void set_section_power(uint32_t section_id, int32_t value);
  void set_phase(uint32_t node, uint32_t marker, int32_t value);
  void set_substation_taps(uint32_t substation, std::vector<float> taps);
  void set_substation_off(uint32_t substation, bool off, float voltage);

  bool burning = true;
  bool phase_matching = false;
  bool engine_supply = false;
  formats::Electrification data;
  const TrackNetwork* network = nullptr;
  uint8_t mode = not_electrified;
  std::unordered_map<uint32_t, const formats::NodeElectrification*> node_entries;  // into `data`
  // Section ids can be anything a file holds, so they are looked up, not used as indices.
  std::unordered_map<uint32_t, int32_t> section_index;
  std::vector<int32_t> current_source;
  std::vector<std::vector<uint32_t>> source_flags;
  bool saved = false;
  std::vector<int32_t> saved_current_source;
  std::vector<std::vector<uint32_t>> saved_source_flags;
  std::map<uint32_t, SubstationState> substation_states;
  std::map<std::pair<uint32_t, uint32_t>, int32_t> overrides;
  std::vector<PowerLogEntry> power_log;
  std::vector<WireBurn> burns;
  std::map<std::pair<uint32_t, uint32_t>, SubstationLoad> loads;

 private:
  struct Source {
    float voltage = 0;
    float frequency = 0;
  };
  Source source_supply(const formats::PowerSource& source, const WorldPose& pose) const;
  LineSupply section_supply(LineSupply out, int32_t chosen, const WorldPose& pose,
                            const formats::EngineDefinition* engine) const;
  const formats::ElectricSupplyType* supply_type(uint32_t id) const;
};

std::unique_ptr<Electrification> load_electrification(const core::Vfs& vfs, const core::VirtualPath& route,
                                                      const TrackNetwork* network);

// False without a positive voltage; true when the engine lists no ranges or one holds the
// frequency.
bool accepts_supply(const formats::EngineDefinition& engine, float voltage, float frequency);

}  // namespace tarvelo::simulation
