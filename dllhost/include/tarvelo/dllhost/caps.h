#pragma once
// The largest list counts that a reader accepts: the host's for the lists of requests, the
// client's for those of replies. A count above its cap fails the read before anything is made.

#include <cstdint>

namespace tarvelo::dllhost::caps {

inline constexpr std::uint32_t units = 2000;  // settings, car states, unit outputs, brake states
inline constexpr std::uint32_t named_blocks = 4096;
inline constexpr std::uint32_t trains = 256;
inline constexpr std::uint32_t entries = 100000;  // names, parameters, controls, queues and the like
inline constexpr std::uint32_t id_list = 4096;    // the u32 lists of the settings
inline constexpr std::uint32_t lights = 16384;
inline constexpr std::uint32_t shortcuts = 64;
inline constexpr std::uint32_t shortcut_states = 1024;
inline constexpr std::uint32_t screen_controls = 4096;
inline constexpr std::uint32_t triggers = 200000;
inline constexpr std::uint32_t trigger_groups = 4096;
inline constexpr std::uint32_t group_triggers = 4096;
inline constexpr std::uint32_t signals = 64;
inline constexpr std::uint32_t signal_units = 100000;
inline constexpr std::uint32_t block_updates = 4096;
inline constexpr std::uint32_t track_items = 200000;
inline constexpr std::uint32_t items_ahead = 200000;
inline constexpr std::uint32_t loaded_dlls = 100000;
inline constexpr std::uint32_t screens = 256;
inline constexpr std::uint32_t screen_elements = 4096;
inline constexpr std::uint32_t doors = 4096;
inline constexpr std::uint32_t diesel_parts = 16;

}  // namespace tarvelo::dllhost::caps
