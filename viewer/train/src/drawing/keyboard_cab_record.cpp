// Without a locomotive DLL nothing gives a cab's gauges their values: the cab driven by the
// keyboard shows the train's speed on the displays its interior marks as speedometers.
#include <algorithm>
#include <cmath>

#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

const dllhost::UnitOutput* TrainView::keyboard_cab_record(const CabView& cab, std::uint64_t car,
                                                          std::int32_t signal_state) {
  if (legacy_dlls || native_plugin || units.empty() || !units[0].train ||
      static_cast<std::int64_t>(car) != driven_car)
    return nullptr;
  const auto& displays = cab.interior.displays;
  const bool any = std::any_of(displays.begin(), displays.end(), [](const auto& d) {
    return (d.flags & formats::esd_flag_speedometer) != 0 && d.id >= 0;
  });
  if (!any) return nullptr;
  std::int32_t most = 0;
  for (const auto& d : displays) most = std::max(most, d.id);
  if (!keyboard_cab_state) keyboard_cab_state = std::make_unique<dllhost::UnitOutput>();
  dllhost::UnitOutput& record = *keyboard_cab_state;
  record.signal_valid = false;
  record.signal_aspect = signal_state;
  record.displays.assign(static_cast<std::size_t>(most) + 1, dllhost::DisplayRecord{});
  const float speed = static_cast<float>(std::abs(first_car_speed(*units[0].train)) * 3.6);
  for (const auto& d : displays) {
    if (d.id < 0) continue;
    dllhost::DisplayRecord& shown = record.displays[static_cast<std::size_t>(d.id)];
    shown.state = d.initial_state;
    if ((d.flags & formats::esd_flag_speedometer) != 0) {
      shown.value = speed;
      speedometer_kmh = speed;
    }
  }
  return &record;
}

}  // namespace tarvelo::viewer
