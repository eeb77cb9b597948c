#pragma once
// How the DLL-driven cars of a consist share their air brake with the simulator's, as the user
// chose it; one record shared by the consist, its controllers and the viewer.

#include <cstdint>

namespace tarvelo::trainplugin {

struct DllAirSetting {
  // 0 the DLL works the brakes itself; 1 the simulator's air brake follows the DLL's equalising
  // reservoir; 2 as 1, with the simulator's driver's brake valve set from the cab's valve switch.
  std::uint8_t mode = 0;
};

}  // namespace tarvelo::trainplugin
