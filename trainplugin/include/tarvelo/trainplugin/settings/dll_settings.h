#pragma once
// The DLL settings of one car, read from its engine or wagon file and the content files that it
// names: the DLL and aux libraries as real files, the cab's switches and displays, the sound
// scripts that the DLLs drive. Nothing here fails as a whole: what cannot be found keeps its
// default, and the few cases worth telling go into the consist's log text.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/dllhost/unit_settings.h>
#include <tarvelo/formats/cabs/cab_interior.h>

#include "tarvelo/trainplugin/legacy_consist.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::trainplugin {

// What the host receives, plus what stays with the consist.
struct UnitDllSettings : dllhost::UnitSettings {
  formats::InteriorDetails interior;  // the cab's whole parsed record
  bool dll_found = false;
  std::vector<std::int16_t> aux_index;  // per aux library of the engine file: its place, or -1
};

using SoundSet = dllhost::NamedBlock;

// The sound scripts of one consist. A script gets one index for the consist's life: the map
// outlives the sets, which go to the host with the request that needs them.
struct SoundSetTable {
  std::vector<SoundSet> sets;                 // made since the last send, in order of first use
  std::map<std::string, std::int32_t> index;  // script path text -> index, -1 for unusable
  std::int32_t base = 0;                      // sets sent before
};

void read_dll_settings(UnitDllSettings& out, const core::Vfs& vfs,
                       const std::filesystem::path& extract_folder, const LegacyConsist::UnitInfo& unit,
                       const std::optional<core::VirtualPath>& route_folder, SoundSetTable& sounds,
                       std::string& log);

// The module beside the car, in TRAINS/TRAINSET or in GLOBAL/LIB, as a real file. A name that
// climbs out of the installation finds nothing.
std::optional<std::u16string> resolve_dll_path(const core::Vfs& vfs,
                                               const std::filesystem::path& extract_folder,
                                               const core::VirtualPath& car_file, std::string_view module);

// The index of the first existing candidate's sound set, or -1.
std::int32_t load_sound_set(SoundSetTable& table, const core::Vfs& vfs,
                            const std::vector<std::optional<core::VirtualPath>>& candidates);

// The first two assign-key names as key characters with their modifier bits.
std::array<dllhost::SwitchKey, 2> parse_key_name(const std::vector<std::string>& names);

// The switch positions of the cab's extended animations, from the key frames of the cab shape.
void fill_shortcut_states(const core::Vfs& vfs, const core::VirtualPath& cab_path,
                          const formats::InteriorDetails& cab, std::vector<dllhost::CabSwitch>& switches);

dllhost::ScreenControl make_screen_control(const formats::InteriorDetails::Control& control);

}  // namespace tarvelo::trainplugin
