#pragma once
// One RTS locomotive DLL as the host knows it: what the loader found, what the version check
// decided, and whether it may still be called. Records are made once per path and never removed
// while the host's state lives; a switched-off DLL stays loaded but is never called again.

#include <array>
#include <cstdint>
#include <string>

namespace tarvelo::dllhost {

// The entry points with the C calling convention; every argument is 32 bits wide.
using InitFn = std::uint32_t (*)(void* engine, void* loco, std::uint32_t state, std::uint32_t zero,
                                 float world);
using RunFn = void (*)(void* engine, void* loco, std::uint32_t flags, float step, float world);
using ChangeLocoFn = void (*)(void* loco, void* master, std::uint32_t flags);
using CanWorkWithFn = std::uint32_t (*)(void* loco, const char16_t* series);
using CanSwitchFn = std::uint32_t (*)(void* loco, void* engine, std::uint32_t control,
                                      std::uint32_t position);
using SwitchedFn = void (*)(void* loco, void* engine, std::uint32_t control, std::uint32_t previous);
struct SpeedLimitValue {
  std::uint32_t words[3];
};
using SpeedLimitFn = void (*)(void* loco, SpeedLimitValue a, SpeedLimitValue b, SpeedLimitValue c);
using AlsnFn = void (*)(void* loco, const void* list2, std::uint32_t count2, const void* list3,
                        std::uint32_t count3, const void* list4, std::uint32_t count4, float least_limit,
                        float next_limit, float next_distance, std::uint32_t direction);
using DllVersionFn = std::uint32_t (*)(std::uint32_t slot);
using InitRtsLibraryFn = std::uint32_t (*)(void* module, void* record);

inline constexpr std::size_t VERSION_SLOTS = 22;  // slot 0 unused, 1 to 21 asked

struct DllRecord {
  std::u16string path;  // as it was asked for; the DLL's name in every message
  void* module = nullptr;
  bool windows_module = false;  // loaded by the Windows loader (else a dlopen handle)
  bool switched_off = false;
  std::uint32_t uses = 0;  // units and aux libraries bound to it
  std::u16string error_text;
  std::array<std::uint32_t, VERSION_SLOTS> version_slots{};
  bool init_ok = false;
  std::uint32_t loco_adapter = 0;     // 0 none, 1 the layout of TS_VERSION 101, 2 that of 102
  std::uint32_t cabin_adapter = 0;    // 1: the CABIN object in the older layout
  std::uint32_t signals_adapter = 0;  // 1: the signal records of _ALSN in their older form
  InitRtsLibraryFn init_rts_library = nullptr;
  InitFn init = nullptr;
  RunFn run = nullptr;
  ChangeLocoFn change_loco = nullptr;
  ChangeLocoFn lost_master = nullptr;
  CanWorkWithFn can_work_with = nullptr;
  CanSwitchFn can_switch = nullptr;
  SwitchedFn switched = nullptr;
  AlsnFn alsn = nullptr;
  SpeedLimitFn speed_limit = nullptr;
};

}  // namespace tarvelo::dllhost
