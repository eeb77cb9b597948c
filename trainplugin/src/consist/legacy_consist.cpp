// A legacy consist's life and its accessors.

#include <string_view>
#include <utility>

#include "legacy_consist_impl.h"

namespace tarvelo::trainplugin {

// Creates and ends a consist, hands out its state and digests what the host sends back. Requests
// that bring outputs call take_host_text() before note_ran(), because a unit newly switched off is
// noted together with last_fault. Lookups by group and place go through resolve() and rely on
// NO_UNIT lying beyond the end of every list. The take_ accessors empty what they return, so each
// event is seen once.
LegacyConsist::LegacyConsist() : impl_(std::make_unique<Impl>()) {}

LegacyConsist::~LegacyConsist() {
  // A controller that still holds the outputs sees none from here on.
  impl_->outputs->received = false;
  // A caller of outputs() may keep the object alive longer than the consist; with no units left,
  // no index fits it.
  impl_->outputs->units.clear();
  // The client goes before the rest: its destructor shuts the host down.
  impl_->host.reset();
}

std::uint64_t LegacyConsist::Impl::resolve(std::uint64_t g, std::uint64_t j) const {
  // The offsets start as {0, 0} and are never empty, so the subtraction cannot wrap. With offsets
  // 0, 2, 5 the pair (1, 2) gives unit 4 and (1, 3) gives NO_UNIT.
  if (g >= group_offsets.size() - 1) return NO_UNIT;
  if (j >= group_offsets[g + 1] - group_offsets[g]) return NO_UNIT;
  return group_offsets[g] + j;
}

bool LegacyConsist::host_running() const { return impl_->running(); }

std::string LegacyConsist::host_status_text() const {
  if (!impl_->broken.empty()) return impl_->broken;
  return impl_->host ? impl_->host->last_error() : "no host";
}

std::string LegacyConsist::take_log() { return std::exchange(impl_->log, {}); }

const std::string& LegacyConsist::last_dll_fault() const { return impl_->last_fault; }

std::vector<LegacyConsist::SwitchedOff> LegacyConsist::take_switched_off() {
  return std::exchange(impl_->switched_off, {});
}

void LegacyConsist::Impl::note_ran() {
  const std::vector<dllhost::UnitOutput>& out = outputs->units;
  // The marks are rebuilt for each reply because a layout change moves units to other indexes,
  // while the keys follow the car.
  outputs->ran.assign(out.size(), false);
  for (std::size_t u = 0; u < out.size(); ++u) {
    const std::uint32_t id = u < units.size() ? units[u].car_id : 0;
    // Bit 40 keeps places apart from the 32-bit ids: unit 3 without an id gets 2^40 + 3, which no
    // id can equal.
    const std::uint64_t key = id != 0 ? id : (std::uint64_t{1} << 40) | u;
    if (out[u].dll_ready) ran_keys.insert(key);
    // Asks the set and not the reply, so a unit that was ready once stays marked when its DLL is
    // no longer ready.
    outputs->ran[u] = ran_keys.contains(key);
    // insert() succeeds only the first time, so a car is reported once however many replies show
    // it off.
    if (outputs->ran[u] && out[u].dll_off && off_keys.insert(key).second)
      switched_off.push_back({u, last_fault});
  }
}

void LegacyConsist::Impl::take_host_text() {
  if (!host) return;
  const std::string text = host->take_log();
  // Goes line by line; a last line without a newline ends at the end of the text.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (line.starts_with("DLL ")) last_fault = line;
    at = end + 1;
  }
  log += text;
}

// Looks in the first group only, and gives null also for an interior without switches.
const formats::InteriorDetails* LegacyConsist::unit_settings(std::uint64_t i) const {
  const std::uint64_t u = impl_->resolve(0, i);
  if (u >= impl_->cab_interiors.size() || impl_->cab_interiors[u].switches.empty()) return nullptr;
  return &impl_->cab_interiors[u];
}

bool LegacyConsist::group_flag(std::uint64_t g, std::uint64_t j) const {
  const std::uint64_t u = impl_->resolve(g, j);
  return u < impl_->has_dll.size() && impl_->has_dll[u];
}

bool LegacyConsist::unit_flag(std::uint64_t i) const { return group_flag(0, i); }

const dllhost::UnitOutput* LegacyConsist::group_output(std::uint64_t g, std::uint64_t j) const {
  const std::uint64_t u = impl_->resolve(g, j);
  const Outputs& o = *impl_->outputs;
  // The pointer holds only until the next reply, which swaps or replaces the units.
  return o.received && u < o.units.size() ? &o.units[u] : nullptr;
}

const dllhost::UnitOutput* LegacyConsist::unit_output(std::uint64_t i) const { return group_output(0, i); }

const std::vector<std::uint64_t>& LegacyConsist::group_offsets() const { return impl_->group_offsets; }
std::span<const LegacyConsist::UnitInfo> LegacyConsist::units() const { return impl_->units; }
const std::vector<dllhost::LoadedDll>& LegacyConsist::loaded_dlls() const { return impl_->loaded_dlls; }
std::uint64_t LegacyConsist::entered_unit() const { return impl_->entered_unit; }
// Changes this side only; nothing is sent to the host.
void LegacyConsist::set_entered_unit(std::uint64_t unit) { impl_->entered_unit = unit; }
const std::vector<dllhost::UnitBrakeState>& LegacyConsist::brake_states() const {
  return impl_->brake_states;
}
// Controllers share this object, so a change of its mode reaches those already made.
std::shared_ptr<DllAirSetting> LegacyConsist::air_setting() const { return impl_->air; }
std::shared_ptr<const LegacyConsist::Outputs> LegacyConsist::outputs() const { return impl_->outputs; }
void LegacyConsist::set_train_kinds(std::vector<std::uint32_t> kinds) {
  impl_->train_kinds = std::move(kinds);
}
std::uint64_t LegacyConsist::take_resumed_with_dll() { return std::exchange(impl_->resumed_with_dll, 0); }
float LegacyConsist::look_ahead_request() const { return impl_->look_ahead_request; }
ControlChange LegacyConsist::take_control_change() { return std::exchange(impl_->control_change, {}); }

}  // namespace tarvelo::trainplugin
