// Without a locomotive DLL nothing gives a cab's gauges and levers their values: the cab driven
// by the keyboard shows the train's speed on the displays its interior marks as speedometers,
// and the keyboard's throttle notch and brake valve position on the switches marked for them.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

constexpr std::uint32_t kHandleFlags = formats::esd_flag_throttle | formats::esd_flag_train_brake;
constexpr float kValvePositions = 6.0f;  // I to VI: 0 to 6

// A handle's place among the switch's states, 0 .. states - 1, as a fraction of its travel.
float along(const formats::InteriorDetails::Switch& s, float fraction) {
  return std::clamp(fraction, 0.0f, 1.0f) * float(std::max(1, s.state_count - 1));
}

}  // namespace

const CabReadings* TrainDrawing::keyboard_cab_record(const TrainModel& trains, const CabView& cab,
                                                     std::uint64_t car, std::int32_t signal_state) {
  if (trains.dlls.running() || trains.plugin.present() || trains.units.empty() ||
      !trains.player_unit().train || static_cast<std::int64_t>(car) != trains.cabs.driven_car())
    return nullptr;
  const auto& displays = cab.interior.displays;
  const auto& switches = cab.interior.switches;
  const bool gauges = std::any_of(displays.begin(), displays.end(), [](const auto& d) {
    return (d.flags & formats::esd_flag_speedometer) != 0 && d.id >= 0;
  });
  const bool handles =
      trains.keyboard.handles() && std::any_of(switches.begin(), switches.end(),
                                               [](const auto& s) { return (s.flags & kHandleFlags) != 0; });
  if (!gauges && !handles) return nullptr;
  std::int32_t most = 0;
  for (const auto& d : displays) most = std::max(most, d.id);
  CabReadings& record = keyboard_cab_;
  record.signal_valid = false;
  record.signal_aspect = signal_state;
  record.displays.assign(static_cast<std::size_t>(most) + 1, CabReadings::Display{});
  const float speed =
      static_cast<float>(core::kmh_of(double(std::abs(first_car_speed(*trains.player_unit().train)))));
  for (const auto& d : displays) {
    if (d.id < 0) continue;
    CabReadings::Display& shown = record.displays[static_cast<std::size_t>(d.id)];
    shown.state = d.initial_state;
    if ((d.flags & formats::esd_flag_speedometer) != 0) {
      shown.value = speed;
      speedometer_kmh_ = speed;
    }
  }

  // Every switch keeps its initial state but the handles, which stand where the keys put them.
  record.controls.clear();
  if (!handles) return &record;
  const auto link_of = [&](std::size_t i) {
    return i < cab.switch_links.size() ? cab.switch_links[i] : switches[i].id;
  };
  std::int32_t last = -1;
  for (std::size_t i = 0; i < switches.size(); ++i) last = std::max(last, link_of(i));
  record.controls.assign(static_cast<std::size_t>(last) + 1, CabReadings::Control{});
  const simulation::DriverHandles& h = *trains.keyboard.handles();
  for (std::size_t i = 0; i < switches.size(); ++i) {
    const std::int32_t link = link_of(i);
    if (link < 0) continue;
    const formats::InteriorDetails::Switch& s = switches[i];
    float value = (s.flags & formats::esd_flag_key) != 0 ? 0.0f : float(s.initial_state);
    if ((s.flags & formats::esd_flag_throttle) != 0)
      value = along(s, h.notch_count > 0 ? float(h.notch) / float(h.notch_count) : 0.0f);
    else if ((s.flags & formats::esd_flag_train_brake) != 0)
      value = along(s, float(h.valve_position) / kValvePositions);
    CabReadings::Control& control = record.controls[static_cast<std::size_t>(link)];
    control.position = value;
    control.settled = static_cast<std::int32_t>(std::lround(value));
    control.commanded = control.settled;
  }
  return &record;
}

}  // namespace tarvelo::viewer
