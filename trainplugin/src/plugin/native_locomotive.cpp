/*
 * Runs an in-process plug-in one simulation step at a time. update() builds the plug-in's input,
 * calls its step function, moves the cab controls towards their targets and converts the plug-in's
 * output for the simulator. set_parameter() only sets a target, so a change takes effect in later
 * updates. Host functions called by the plug-in work on the same Impl, and the take methods empty
 * the queues they fill.
 */
#include <cmath>
#include <utility>

#include <tarvelo/core/finite.h>

#include "native_locomotive_impl.h"

namespace tarvelo::trainplugin {
namespace {

// A plug-in's infinity or NaN stands for the field's default.
using core::finite_or;

PluginInput make_input(const simulation::LocomotiveInputs& in, double time, bool active) {
  PluginInput p{};
  p.size = sizeof(PluginInput);
  p.time = time;
  p.speed = in.speed;
  p.brake_pipe = in.brake_pipe;
  p.brake_cylinder = in.brake_cylinder;
  p.main_reservoir = in.main_reservoir;
  p.independent_cylinder = in.independent_cylinder;
  // Without electrification the plug-in sees a healthy 3 kV DC line; the cars carry no frequency.
  p.line_voltage = in.line_supply < 0 ? 3000.0f : in.line_supply;
  p.line_frequency = 0;
  // Bit 0 is active, bit 1 is flipped and bit 2 is always set: an active, unflipped locomotive
  // gives 5, and a flipped one 7.
  p.flags = (active ? 1u : 0u) | (in.flipped ? 2u : 0u) | 4u;
  return p;
}

// Fills the outputs from the plug-in's fields and sets those it has no say in to fixed values, so
// nothing from an earlier step remains.
void map_output(const PluginOutput& o, simulation::ControllerOutputs& out) {
  const PluginOutput d{};
  out.force = finite_or(o.force, d.force);
  out.dynamic_brake = finite_or(o.counter_step, d.counter_step);
  out.pipe_flow = finite_or(o.pipe_rate, d.pipe_rate);
  out.compressor_rate = finite_or(o.reservoir_rate, d.reservoir_rate);
  out.independent_target = finite_or(o.independent_target, d.independent_target);
  out.equalising = finite_or(o.equalising_target, d.equalising_target);
  out.ep_target = finite_or(o.shared_value, d.shared_value);
  // Turns a number into a switch: exactly 0.5 is still off.
  out.sanding = finite_or(o.sanding, d.sanding) > 0.5f;
  // Splits the two lowest bytes, low byte first: 0x0201 becomes {1, 2}.
  out.valve_flags = {static_cast<std::uint8_t>(o.flags & 0xFF), static_cast<std::uint8_t>(o.flags >> 8)};
  out.emergency = o.emergency != 0;
  out.reserved = 0;
  out.hand_brake_percent = 0;
  out.hand_brake_absolute = false;
  out.release_brake = false;
  out.release_independent = false;
  out.power = -1;
}

}  // namespace

NativeLocomotive::NativeLocomotive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NativeLocomotive::~NativeLocomotive() = default;

void NativeLocomotive::update(float dt, const simulation::LocomotiveInputs& inputs,
                              simulation::ControllerOutputs& outputs) {
  Impl& s = *impl_;
  s.time += dt;
  const PluginInput input = make_input(inputs, s.time, s.active);
  // Starts from defaults each step, so a field the plug-in leaves unwritten does not keep its
  // previous value.
  PluginOutput output{};
  s.functions.step(s.instance, dt, &input, &output);
  s.last_output = output;
  std::vector<std::pair<std::uint32_t, float>> arrived;
  for (std::size_t i = 0; i < s.controls.size(); ++i) {
    PluginControl& c = s.controls[i];
    // Also covers a control sent back before it arrived: going from 0 to 1 and recalled at 0.5,
    // its value is still 0, so the position jumps to 0 and no switch is reported.
    if (c.value == c.target) {
      c.position = c.target;
      continue;
    }
    // A control without an animation time gets a step so large that it arrives in this update.
    const double step = c.anim_time > 0 ? double{dt} / c.anim_time : 1e9;
    const double remaining = std::fabs(double{c.target} - c.position);
    // The tolerance only absorbs rounding: 2 s at 0.025 a step arrives on the 80th step.
    if (step >= remaining - 1e-9 * (1.0 + std::fabs(double{c.target}))) {
      // The old value is saved before it is overwritten, because the plug-in is told what the
      // control was switched from.
      arrived.emplace_back(static_cast<std::uint32_t>(i), c.value);
      c.value = c.target;
      c.position = c.target;
    } else {
      c.position += c.target > c.position ? step : -step;
    }
  }
  // Reported after the loop, when all controls have moved, so the plug-in sees a consistent state
  // if it calls back to read or set them.
  if (s.functions.switched)
    for (const auto& [index, old] : arrived) s.functions.switched(s.instance, index, old);
  map_output(s.last_output, outputs);
}

// Asks the plug-in for leave if it has a can_switch function; 0 refuses. The question starts from
// the current target, not the value, so a control still travelling is judged by where it is
// heading.
bool NativeLocomotive::set_parameter(std::int32_t index, float value) {
  Impl& s = *impl_;
  if (index < 0 || static_cast<std::size_t>(index) >= s.controls.size() || !std::isfinite(value))
    return false;
  PluginControl& c = s.controls[index];
  if (s.functions.can_switch &&
      s.functions.can_switch(s.instance, static_cast<std::uint32_t>(index), c.target, value) == 0)
    return false;
  c.target = value;
  return true;
}

std::vector<std::string> NativeLocomotive::take_messages() { return std::exchange(impl_->messages, {}); }

std::vector<std::uint32_t> NativeLocomotive::take_values(bool cab) {
  return std::exchange(cab ? impl_->cab_triggers : impl_->car_triggers, {});
}

void NativeLocomotive::set_active(bool active) { impl_->active = active; }
bool NativeLocomotive::active() const { return impl_->active; }
const std::string& NativeLocomotive::name() const { return impl_->name; }
const std::vector<PluginControl>& NativeLocomotive::controls() const { return impl_->controls; }
const std::vector<PluginDisplay>& NativeLocomotive::displays() const { return impl_->displays; }
const PluginOutput& NativeLocomotive::last_output() const { return impl_->last_output; }

}  // namespace tarvelo::trainplugin
