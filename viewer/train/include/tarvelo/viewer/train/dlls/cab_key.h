#pragma once
// One key binding of a cab switch, as the locomotive DLLs and the native plug-in read them from
// the cab's switches.

#include <cstdint>

namespace tarvelo::viewer {

struct CabKey {
  std::uint32_t id = 0;
  std::uint32_t key = 0;
  bool shift = false;
  bool ctrl = false;
  std::int32_t step = 0;  // +1 the switch's first key, -1 its second, 0 its only one
};

}  // namespace tarvelo::viewer
