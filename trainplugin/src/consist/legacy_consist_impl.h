#pragma once
// The members of a legacy consist, shared by the files of its operations.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tarvelo/formats/cabs/cab_interior.h>

#include "tarvelo/trainplugin/dll_air_setting.h"
#include "tarvelo/trainplugin/dll_host_client.h"
#include "tarvelo/trainplugin/legacy_consist.h"

namespace tarvelo::trainplugin {

// What a unit had when it left the consist, for when it comes back.
struct ParkedUnit {
  LegacyConsist::UnitInfo info;
  formats::InteriorDetails interior;
  bool has_dll = false;
  std::vector<std::int16_t> aux_sound_map;
};

struct LegacyConsist::Impl {
  std::vector<std::uint64_t> group_offsets{0, 0};
  std::unique_ptr<DllHostClient> host;
  std::vector<UnitInfo> units;
  std::vector<formats::InteriorDetails> cab_interiors;
  std::vector<bool> has_dll;
  std::vector<dllhost::LoadedDll> loaded_dlls;
  std::shared_ptr<Outputs> outputs = std::make_shared<Outputs>();
  std::shared_ptr<DllAirSetting> air = std::make_shared<DllAirSetting>();
  std::uint64_t entered_unit = NO_UNIT;
  std::vector<dllhost::UnitBrakeState> brake_states;
  std::vector<std::uint32_t> train_kinds;
  std::uint64_t resumed_with_dll = 0;
  std::string log;
  std::vector<std::vector<std::int16_t>> aux_sound_maps;
  std::map<std::string, std::int32_t> sound_set_index;
  std::int32_t sound_set_count = 0;
  std::filesystem::path extract_folder;
  std::optional<core::VirtualPath> route_folder;
  std::unordered_map<std::uint32_t, ParkedUnit> parked_units;
  std::unordered_set<std::uint32_t> sent_track_items;
  std::unordered_set<std::uint32_t> sent_signal_units;
  float look_ahead_request = 0;
  ControlChange control_change;
  SettingsReader read_settings;
  // Set when a layout change failed: the host's units no longer match ours.
  std::string broken;
  // Kept from frame to frame so that a step allocates nothing once the lists have grown.
  dllhost::FrameState frame;
  Outputs reply;
  dllhost::ConsistValues values;

  // Unit index of (g, j), or NO_UNIT.
  std::uint64_t resolve(std::uint64_t g, std::uint64_t j) const;
  bool running() const { return host && host->running() && broken.empty(); }
  std::string last_fault;
  // The cars (by id, or by place when they have none) whose DLL a reply showed initialised, and
  // those of them whose switching off has been taken.
  std::unordered_set<std::uint64_t> ran_keys;
  std::unordered_set<std::uint64_t> off_keys;
  std::vector<SwitchedOff> switched_off;
  // After each reply: marks in the outputs the units whose DLL has driven, and notes those of
  // them newly switched off.
  void note_ran();
  // Moves the host's texts of the last request into the log; its last line about a failed DLL
  // becomes `last_fault`.
  void take_host_text();
  // From now on no DLL drives: the controllers brake their cars.
  void stop() {
    outputs->received = false;
    outputs->stopped = true;
  }
  void fill_car_states(std::vector<dllhost::CarState>& out, std::span<const simulation::Train* const> trains,
                       const LegacyWorld* world) const;
};

}  // namespace tarvelo::trainplugin
