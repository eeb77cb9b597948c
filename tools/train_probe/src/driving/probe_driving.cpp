/*
 * Answers requests about the driven train's controls, each with one line of text that holds either
 * the result or an error. The request word is field 0, so arguments start at f[1]. Input pushes
 * keys through the toggle and keyboard handling at once, without a whole update, and driver and
 * toggles can then print the state those two keep. Reading a car's events also empties its lists,
 * so that request changes the view.
 */
#include "driving/probe_driving.h"

#include <cstdio>
#include <utility>

#include "cab/probe_cab.h"
#include "core/train_model.h"
#include "driving/probe_frames.h"
#include "session/probe_fields.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::tools::train_probe {
namespace {

std::string flag(bool on) { return on ? "1" : "0"; }

// What drives one car: '-' nothing, 'k' a keyboard, 'K' the keyboard at the brake valve, 'n' the
// native plug-in, 'd' a locomotive DLL, '?' anything else.
char controller_letter(const viewer::TrainModel& view, std::size_t unit, std::size_t car) {
  // The order of the tests picks the letter: a keyboard wins over the plug-in and the DLL. A car
  // past the end of the list counts as an empty slot, so with three controllers car 3 gives '-'.
  const auto& controllers = view.units[unit].train->state().controllers;
  if (car >= controllers.size() || !controllers[car]) return '-';
  if (const auto* keyboard = dynamic_cast<const simulation::KeyboardController*>(controllers[car].get()))
    return keyboard->driven() ? 'K' : 'k';
  // The plug-in is asked by car index alone, so the unit test keeps the same index in another unit
  // from matching.
  if (unit == 0 && view.plugin.drives(static_cast<std::int64_t>(car))) return 'n';
  if (view.dll_car_flag(unit, car)) return 'd';
  return '?';
}

template <class Code>
std::string joined(const std::vector<Code>& codes) {
  // The dash keeps an empty list visible as a field of its own; codes 3 and 17 print as "3,17".
  if (codes.empty()) return "-";
  std::string out;
  for (Code code : codes) out += (out.empty() ? "" : ",") + std::to_string(unsigned(code));
  return out;
}

}  // namespace

std::string controllers(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: controllers I";
  const viewer::TrainModel& view = c.view;
  // A unit without a train gets the same answer as an index past the end, since the lines below
  // need the train.
  if (*index >= view.units.size() || !view.units[*index].train) return "error no unit " + std::string(f[1]);
  const viewer::TrainModel::Unit& unit = view.units[*index];
  std::string line = "controllers " + std::string(f[1]) + " traffic " + flag(unit.traffic_driver != nullptr) +
                     " rigid " + flag(unit.train->traffic_driven());
  for (std::size_t car = 0; car < unit.train->cars().size(); ++car)
    line += std::string(" ") + controller_letter(view, *index, car);
  return line;
}

std::string driver(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: driver";
  // The handles may be absent, so this test must stand before the dereference.
  if (!c.view.keyboard.handles()) return "driver none";
  const simulation::DriverHandles& h = *c.view.keyboard.handles();
  char independent[32];
  std::snprintf(independent, sizeof independent, "%.1f", static_cast<double>(h.independent));
  return "driver notches " + std::to_string(h.notch_count) + " notch " + std::to_string(h.notch) +
         " reverser " + std::to_string(h.reverser) + " valve " + std::to_string(h.valve_position) +
         " independent " + independent + " ep " + flag(h.ep_brake) + " sand " + flag(h.sanding);
}

// The train's keys by their actions' names, straight on the driving and toggle keys.
std::string input(ProbeContext& c, const Fields& f) {
  // A fresh input leaves c.keys, which waits for the next update, untouched. An unknown name
  // returns before either handler runs, so a request applies its whole list of keys or nothing.
  viewer::SceneInput frame;
  for (std::size_t i = 1; i < f.size(); ++i) {
    if (!viewer::train_action_named(f[i])) return "error unknown key " + std::string(f[i]);
    frame.keys.ask(f[i]);
  }
  c.view.handle_toggle_keys(frame);
  c.view.keyboard.apply(c.view, frame);
  return "ok";
}

std::string toggles(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: toggles";
  const viewer::TrainModel& v = c.view;
  // The door sides are numbered against the printed order: 2 is left, 1 is right.
  return "toggles horn " + flag(v.toggles.horn()) + " bell " + flag(v.toggles.bell()) +
         " pantographs_lowered " + flag(v.toggles.pantographs_lowered()) + " left " +
         flag(v.toggles.doors_open(2)) + " right " + flag(v.toggles.doors_open(1));
}

std::string events(ProbeContext& c, const Fields& f) {
  if (f.size() == 1) return cab_events(c, f);  // the cab view's own
  const auto index = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!index || !car) return "error usage: events I CAR";
  viewer::TrainModel& view = c.view;
  // The unit is tested first because the car test indexes with it.
  if (*index >= view.units.size() || *car >= view.units[*index].cars.size())
    return "error no car " + std::string(f[1]) + " " + std::string(f[2]);
  viewer::TrainModel::Car& found = view.units[*index].cars[*car];
  // The line is built before the lists are cleared. A second request with no new events between
  // prints "-" for all three.
  const std::string line = "events " + std::string(f[1]) + " " + std::string(f[2]) + " pending " +
                           joined(found.pending_events) + " cab " + joined(found.cab_events) + " track " +
                           joined(found.track_events);
  found.pending_events.clear();
  found.cab_events.clear();
  found.track_events.clear();
  return line;
}

std::string startview(ProbeContext& c, const Fields& f) {
  const auto mode = f.size() == 2 ? read_u32(f[1]) : std::nullopt;
  // The mode goes into one byte, so 256 is refused rather than wrapped to 0.
  if (!mode || *mode > 255) return "error usage: startview MODE";
  // Starting from a default camera keeps the answer free of where earlier requests left it.
  c.camera = viewer::ViewerCamera{};
  c.view.player_start.set_spawn_for_tests(static_cast<std::uint8_t>(*mode));
  c.view.apply_start_view(c.camera);
  // The camera request accepts one field only, so it gets a list with just its word.
  return camera(c, {"camera"});
}

}  // namespace tarvelo::tools::train_probe
