/*
 * Answers the requests about the single native plug-in in ProbeState. The plugin request loads a
 * car, its cab and then the plug-in, which the others set, step and read until pdrop or the next
 * plugin request. Apart from pdrop they answer "error no plugin" while none is loaded.
 */
#include "plugin_requests.h"

#include "probe_cars.h"
#include "probe_text.h"

namespace tarvelo::tools::dll_probe {
namespace {

// Joins 3 and 7 as "3,7". An empty list becomes "-", so the answer keeps the same number of words.
std::string number_list(const std::vector<std::uint32_t>& values) {
  std::string out;
  for (std::uint32_t v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out.empty() ? "-" : out;
}

}  // namespace

std::string plugin(ProbeContext& c, const Fields& f) {
  if (f.size() != 4) return "error usage: plugin PATH FOLDER FILE";
  ProbeState& s = c.state;
  // The old plug-in ends before its car goes.
  s.plugin.reset();
  s.plugin_cab.reset();
  s.plugin_wagon.reset();
  std::string error;
  ProbeCar car = load_car(*s.vfs, f[2], f[3], error);
  if (!car.wagon) return "error " + one_line(error);
  // load_cab reads the wagon through car, so it must run before the wagon is moved out; afterwards
  // it would find none and return null.
  s.plugin_cab = load_cab(*s.vfs, car);
  s.plugin_wagon = std::move(car.wagon);
  // The plug-in is given the wagon and cab held in the state, not local ones, so they outlive this
  // request. If loading fails they stay there until the next plugin request or pdrop.
  s.plugin = trainplugin::load_native_locomotive(std::filesystem::path(std::string(f[1])), *s.plugin_wagon,
                                                 s.plugin_cab.get(), &error);
  if (!s.plugin) return "error " + one_line(error);
  return "plugin " + one_line(s.plugin->name()) + " controls " + std::to_string(s.plugin->controls().size()) +
         " displays " + std::to_string(s.plugin->displays().size());
}

std::string pset(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 3 ? read_i64(f[1]) : std::nullopt;
  const auto value = f.size() == 3 ? read_number(f[2]) : std::nullopt;
  if (!index || !value) return "error usage: pset I V";
  if (!c.state.plugin) return "error no plugin";
  // An index outside 32 bits answers "pset 0" without reaching the plug-in; narrowed, 4294967296
  // would set parameter 0.
  const bool fits = *index >= INT32_MIN && *index <= INT32_MAX;
  return std::string("pset ") +
         (fits && c.state.plugin->set_parameter(static_cast<std::int32_t>(*index), static_cast<float>(*value))
              ? "1"
              : "0");
}

std::string pstep(ProbeContext& c, const Fields& f) {
  const auto count = f.size() == 2 || f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  // Without VOLTS the line supply passed on is -1.
  const auto volts = f.size() == 3 ? read_number(f[2]) : std::optional<double>(-1.0);
  if (!count || !volts) return "error usage: pstep N [VOLTS]";
  if (!c.state.plugin) return "error no plugin";
  simulation::LocomotiveInputs inputs;
  inputs.wagon = c.state.plugin_wagon.get();
  inputs.line_supply = static_cast<float>(*volts);
  simulation::ControllerOutputs outputs;
  for (std::uint64_t i = 0; i < *count; ++i) {
    // The outputs start afresh on each step, so the answer shows the last step alone and no sum.
    // Twenty steps of 0.05 make one second; with N of 0 the plug-in is not called.
    outputs = simulation::ControllerOutputs{};
    c.state.plugin->update(0.05f, inputs, outputs);
  }
  return "pstep " + std::string(f[1]) + " force " + fixed3(outputs.force) + " emergency " +
         (outputs.emergency ? "1" : "0");
}

std::string pcontrol(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: pcontrol I";
  if (!c.state.plugin) return "error no plugin";
  const auto& controls = c.state.plugin->controls();
  const std::string head = "pcontrol " + std::string(f[1]);
  if (*index >= controls.size()) return head + " none";
  const trainplugin::PluginControl& control = controls[*index];
  return head + " value " + fixed3(control.value) + " target " + fixed3(control.target) + " position " +
         fixed3(control.position);
}

std::string ptake(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: ptake";
  if (!c.state.plugin) return "error no plugin";
  for (const std::string& message : c.state.plugin->take_messages())
    c.lines.push_back("pmsg: " + one_line(message));
  // Taken in a statement of its own, so the car values are surely fetched before the cab values;
  // within one expression the order would not be fixed.
  const std::string car = number_list(c.state.plugin->take_values(false));
  return "ptake car " + car + " cab " + number_list(c.state.plugin->take_values(true));
}

std::string pdrop(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: pdrop";
  // The plug-in goes first because it was loaded with the cab and wagon. With nothing loaded this
  // does no harm and gives the same answer.
  c.state.plugin.reset();
  c.state.plugin_cab.reset();
  c.state.plugin_wagon.reset();
  return "pdrop";
}

}  // namespace tarvelo::tools::dll_probe
