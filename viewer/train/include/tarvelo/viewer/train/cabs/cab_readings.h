#pragma once
// What a cab's gauges, handles, lamps, signal and captions show in a frame: the viewer's own
// record, which the keyboard fills from the train and a DLL or the native plug-in from its
// outputs, so that drawing a cab needs no DLL.

#include <cstdint>
#include <vector>

namespace tarvelo::dllhost {
struct ScreenOutput;
struct UnitOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::viewer {

struct CabReadings {
  struct Display {
    std::int32_t state = 0;
    float value = 0;
  };
  struct Control {
    float position = 0;          // where the handle stands, fractions while it moves
    std::int32_t settled = 0;    // the state it rests in
    std::int32_t commanded = 0;  // the state it was told to take
  };

  std::vector<Display> displays;               // by display id
  std::vector<Control> controls;               // by control link
  std::vector<std::uint32_t> interior_lights;  // by light source; non-zero is lit
  // The cab signal word is read only where valid (the native plug-in's); else the lamps show
  // the aspect.
  bool signal_valid = false;
  std::int16_t signal_word = 0;
  std::int32_t signal_aspect = 0;
  // Only a DLL has screens and switches its screens' textures; null otherwise.
  const std::vector<dllhost::ScreenOutput>* screens = nullptr;
  const std::vector<std::uint16_t>* texture_changes = nullptr;
};

// The readings a DLL's or the native plug-in's cab record gives, into `out`, whose storage is
// kept, as this runs every frame. `out` points into `dll` for its screens.
void read_dll_cab(const dllhost::UnitOutput& dll, CabReadings& out);

}  // namespace tarvelo::viewer
