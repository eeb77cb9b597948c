// The one place the cab's drawing meets a DLL's record: its displays, controls, lights and
// signal copied into the cab's readings, its screens and texture changes pointed at.
#include "tarvelo/viewer/train/cabs/cab_readings.h"

#include "tarvelo/trainplugin/legacy_consist.h"

namespace tarvelo::viewer {

void read_dll_cab(const dllhost::UnitOutput& dll, CabReadings& out) {
  out.displays.resize(dll.displays.size());
  for (std::size_t i = 0; i < dll.displays.size(); ++i)
    out.displays[i] = {dll.displays[i].state, dll.displays[i].value};
  out.controls.resize(dll.controls.size());
  for (std::size_t i = 0; i < dll.controls.size(); ++i)
    out.controls[i] = {dll.controls[i].position, dll.controls[i].settled, dll.controls[i].commanded};
  out.interior_lights.assign(dll.interior_lights.begin(), dll.interior_lights.end());
  out.signal_valid = dll.signal_valid;
  out.signal_word = dll.signal_word;
  out.signal_aspect = dll.signal_aspect;
  out.screens = &dll.screens;
  out.texture_changes = &dll.texture_changes;
}

}  // namespace tarvelo::viewer
