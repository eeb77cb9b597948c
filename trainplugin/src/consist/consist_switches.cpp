// Moving a cab control (request 7) and asking whether it may move (request 5).

#include "legacy_consist_impl.h"

namespace tarvelo::trainplugin {

// Sends one control's move or a question about it to the host. Both calls also return false when
// the host is not running or the request fails, so false alone does not mean that the control
// refused.
bool LegacyConsist::switch_control(std::uint64_t unit, std::uint32_t control, float value, bool mode) {
  Impl& c = *impl_;
  if (!c.running()) return false;
  std::uint8_t moved = 0;
  dllhost::ControlRecord record{};
  const bool ok = c.host->request_switch(
      dllhost::SwitchCommand{static_cast<std::uint32_t>(unit), control, value, mode ? 1u : 0u}, moved,
      record);
  c.take_host_text();
  if (!ok) return false;
  Outputs& o = *c.outputs;
  // The record is stored even if the control did not move, so readers of the outputs see its state
  // before the next frame's reply.
  if (o.received && unit < o.units.size() && control < o.units[unit].controls.size())
    o.units[unit].controls[control] = record;
  return moved != 0;
}

bool LegacyConsist::can_switch(std::uint64_t unit, std::uint32_t control, std::int32_t position) {
  Impl& c = *impl_;
  if (!c.running()) return false;
  bool answer = false;
  const bool ok = c.host->request_can_switch(
      dllhost::SwitchQuery{static_cast<std::uint32_t>(unit), control, position}, answer);
  c.take_host_text();
  return ok && answer;
}

}  // namespace tarvelo::trainplugin
