#pragma once
// The version and layout rules: which DLLs the host serves, directly or through the adapters that
// present older structure layouts, and the texts that say why one is refused.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarvelo/dllhost/host/dll_record.h"

namespace tarvelo::dllhost {

inline constexpr std::uint32_t HOST_TS_VERSION = 104;
inline constexpr std::uint32_t OLDEST_TS_VERSION = 101;
inline constexpr std::uint32_t ADAPTER_COMPLIANT = 39;
inline constexpr std::uint32_t SLOT_VERSION = 1;
inline constexpr std::uint32_t SLOT_COMPLIANCE = 18;
inline constexpr std::uint32_t SLOT_STACK = 19;

struct VersionSlot {
  std::string_view name;
  std::uint32_t host_value;  // 0 for the slots that are never compared
};

// Slot i's name and the host's value: the interface version, then structure sizes.
inline constexpr std::array<VersionSlot, VERSION_SLOTS> VERSION_SLOT_TABLE = {{
    {"", 0},           {"VERSION", 104},      {"SWITCH", 104},   {"DISPLAY", 108},          {"SCREEN", 76},
    {"LOCO", 480},     {"LOCOE", 520},        {"LOCOD", 516},    {"ENGINE", 208},           {"ENGINEE", 216},
    {"ENGINED", 224},  {"LIGHT", 164},        {"CABIN", 340},    {"INTLIGHT", 136},         {"CLSSUB", 204},
    {"OBJECT", 132},   {"WAGON", 388},        {"ACTIVATOR", 52}, {"ADAPTER_COMPLIANCE", 0}, {"STACKSIZE", 0},
    {"TRACKITEM", 44}, {"TRACKITEMITEM", 16},
}};

// Every difference between the DLL's slots and the host's values, each ending in "; ".
std::u16string check_dll_layout(const DllRecord& dll);
// Why the host refuses the DLL, empty when it accepts it; sets the three adapter kinds.
std::u16string check_dll_version(DllRecord& dll);

}  // namespace tarvelo::dllhost
