// Keys and the mouse on the cab switches: the reach rule, the stepping rule, and the click,
// wheel and drag handling with spring switches held and let go. The DLL decides every move.
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// These bits are tested both in a switch's content flags and in the flags of its control record;
// each method below picks one of the two. The key code and the cab window test some of the same
// bits as bare numbers, so a change here has to be made there too.
constexpr std::uint32_t kDragX = 0x1;
constexpr std::uint32_t kRemovableKey = 0x2;
constexpr std::uint32_t kSpring = 0x4;
constexpr std::uint32_t kDragY = 0x20;
constexpr std::uint32_t kWraps = 0x10000;
constexpr std::uint32_t kFixed = 0x20000;
constexpr std::uint32_t kReachPoint = 0x40000;

std::uint32_t set_of(const dllhost::ControlRecord& control) {
  // The position last asked for, not the settled one, so a quick second step goes on from the
  // first even while the switch is still moving.
  return static_cast<std::uint32_t>(control.commanded);
}

}  // namespace

bool LegacyDlls::key_in_reach(const formats::InteriorDetails::Switch& item,
                              const EngineerPosition& position) {
  // Without a valid position, a reach point or a positive radius there is nothing to measure, and
  // the key works from anywhere. With a radius of 2, a distance of 2 still reaches and 2.5 does
  // not.
  if (!position.valid || !(item.flags & kReachPoint) || !(item.radius > 0)) return true;
  const glm::vec3 point(item.position[0], item.position[1], item.position[2]);
  return glm::distance(point, position.point) <= item.radius;
}

void LegacyDlls::forward_key(const CabKeyEvent& event, const EngineerPosition& position) {
  if (!consist || !(keys_enabled || engineer_active)) return;
  const std::int64_t unit = driven_unit();
  const formats::InteriorDetails* interior = interior_of(unit);
  for (const CabKey& key : cab_keys) {
    // A release matches on the key alone. Shift or Ctrl may be let go before the key itself, and a
    // stricter test would then leave a spring switch held.
    const bool matches =
        key.key == event.key && (!event.pressed || (key.shift == event.shift && key.ctrl == event.ctrl));
    if (!matches || !interior) continue;
    const formats::InteriorDetails::Switch* item = interior->find_item(static_cast<std::int32_t>(key.id));
    // Each request replaces the outputs: read them afresh.
    const dllhost::UnitOutput* output = output_of(unit);
    if (!item || !output || key.id >= output->controls.size()) continue;
    const std::uint32_t set = set_of(output->controls[key.id]);
    const std::uint32_t fixed = output->controls[key.id].switch_64;
    if (event.pressed) {
      // Reach counts for presses only, so a spring switch still returns if the engineer has walked
      // off in the meantime.
      if (!key_in_reach(*item, position)) continue;
      // A spring switch with a single key gets step 1 once it is off position 0, so pressing again
      // does not turn it back as the toggle rule would.
      const std::int32_t step = (item->flags & kSpring) && key.step == 0 ? (set != 0 ? 1 : 0) : key.step;
      // Shift doubles as the wish to take the key out. Since the match above needs equal
      // modifiers, only a binding with shift can do so.
      const std::uint32_t next = next_switch_position(key.id, step, event.shift, -1);
      if (next == set) continue;
      consist->can_switch(static_cast<std::uint64_t>(unit), key.id, static_cast<std::int32_t>(next));
      take_consist_log();
    } else if ((item->flags & kSpring) && set != fixed) {
      consist->can_switch(static_cast<std::uint64_t>(unit), key.id, static_cast<std::int32_t>(fixed));
      take_consist_log();
    }
  }
}

// Works out a position without sending it. Step 1 or -1 moves one way, and step 0 goes up and down
// by the remembered direction: with three states, no key and no wrap, repeated calls give 0, 1, 2,
// 1, 0, 1. At an end without wrap a directed step returns the current position, which callers take
// as nothing to send.
std::uint32_t LegacyDlls::next_switch_position(std::uint32_t id, std::int32_t step, bool take_key_out,
                                               std::int64_t unit) {
  const std::int64_t u = resolve_unit(unit);
  const dllhost::UnitOutput* output = output_of(u);
  const formats::InteriorDetails* interior = interior_of(u);
  const formats::InteriorDetails::Switch* item =
      interior ? interior->find_item(static_cast<std::int32_t>(id)) : nullptr;
  if (!output || id >= output->controls.size() || !item) return 0;
  const dllhost::ControlRecord& control = output->controls[id];
  const std::uint32_t s = set_of(control);
  const std::uint32_t f = control.flags;
  const std::uint32_t k = (f & kRemovableKey) ? 1 : 0;
  // With a removable key position 0 means key out and the states move up by one: three states then
  // use 1 to 3, without a key 0 to 2.
  const std::uint32_t top = static_cast<std::uint32_t>(item->state_count) + k - 1;
  const std::uint32_t key_in = static_cast<std::uint32_t>(item->fixed_state) + 1;
  // The unit fills the upper 32 bits and the switch id the lower, so equal ids in two units keep
  // separate directions. A new entry starts at 0, which means upwards.
  std::uint8_t& d = switch_directions[(static_cast<std::uint64_t>(u) << 32) | id];
  if (f & kFixed) return s;
  if (k == 1) {
    // With the key out, a step either way first puts it in; it comes out again only from that same
    // position and only on request.
    if (s == 0) return key_in;
    if (s == key_in && take_key_out) return 0;
  }
  if (step < 0 || (step == 0 && d == 1)) {
    if (s > k) return s - 1;
    if (f & kWraps) return top;
    if (step != 0) return s;
    d = 0;
    return s + 1 <= top ? s + 1 : s;
  }
  if (s + 1 <= top) return s + 1;
  // Wrapping lands on k rather than 0, so it cannot take a removable key out by accident.
  if (f & kWraps) return k;
  if (step != 0) return s;
  d = 1;
  return s > k ? s - 1 : s;
}

void LegacyDlls::set_switch(std::uint32_t id, std::uint32_t position, std::int64_t unit) {
  if (!consist) return;
  const std::int64_t u = resolve_unit(unit);
  consist->can_switch(static_cast<std::uint64_t>(u), id, static_cast<std::int32_t>(position));
  take_consist_log();
}

void LegacyDlls::click_switch(std::uint32_t id, std::int32_t step, bool take_key_out, std::int64_t unit) {
  const std::int64_t u = resolve_unit(unit);
  const dllhost::UnitOutput* output = consist ? output_of(u) : nullptr;
  if (!output || id >= output->controls.size()) return;
  // A push needs the spring bit alone among these four; a spring switch that can also be dragged
  // is stepped like the rest.
  const bool push =
      step == 0 && (output->controls[id].flags & (kFixed | kDragY | kSpring | kDragX)) == kSpring;
  if (push) {
    // There is one slot for a held switch, so the previous one is let go before it is overwritten.
    // That may send a request, which is why the output is read and checked again.
    release_held_switch();
    output = output_of(u);
    if (!output || id >= output->controls.size()) return;
    const std::uint32_t p = next_switch_position(id, 1, take_key_out, u);
    if (p != set_of(output->controls[id])) set_switch(id, p, u);
    // Held even if the position did not change, so that letting go still brings the switch back.
    held_switch = HeldSwitch{u, id};
    return;
  }
  const std::uint32_t p = next_switch_position(id, step, take_key_out, u);
  if (p != set_of(output->controls[id])) set_switch(id, p, u);
}

bool LegacyDlls::begin_switch_drag(std::uint32_t id, float scale, std::int64_t unit) {
  const std::int64_t u = resolve_unit(unit);
  const formats::InteriorDetails* interior = consist ? interior_of(u) : nullptr;
  const formats::InteriorDetails::Switch* item =
      interior ? interior->find_item(static_cast<std::int32_t>(id)) : nullptr;
  if (!item || !(item->flags & (kDragX | kDragY)) || (item->flags & kFixed)) return false;
  // Done only once the drag is accepted; a refused drag leaves the held switch alone.
  release_held_switch();
  const float wx = item->switch_precision[0];
  const float wy = item->switch_precision[1];
  // A scale of 0 marks a stepped drag, chosen when both weights are 0 or the scale is not
  // positive.
  const float used = (wx != 0 || wy != 0) && scale > 0 ? scale : 0.0f;
  drag = SwitchDrag{u, id, used, wx, wy, item->flags};
  return true;
}

void LegacyDlls::drag_switch(float dx, float dy, bool take_key_out) {
  if (!drag || !consist) return;
  // A copy, because the stepped branch empties drag and goes on using its values.
  const SwitchDrag d = *drag;
  if (d.scale > 0) {
    // For example, dx 10 with weight 0.5, dy 0 and scale 100 sends a movement of 0.05.
    const float v = (dx * d.weight_x + dy * d.weight_y) / d.scale;
    // A movement that is no number would reach the DLL as one.
    if (std::isfinite(v) && v != 0)
      consist->switch_control(static_cast<std::uint64_t>(d.unit), d.id, v, false);
    take_consist_log();
    return;
  }
  float v = (d.flags & kDragX) ? dx : 0.0f;
  if (v == 0 && (d.flags & kDragY)) v = -dy;
  if (!std::isfinite(v) || v == 0) return;
  // A stepped drag makes one step and ends. end_switch_drag then finds nothing, so a spring switch
  // is passed to held_switch and returns through release_held_switch.
  drag.reset();
  const std::uint32_t p = next_switch_position(d.id, v > 0 ? 1 : -1, take_key_out, d.unit);
  const dllhost::UnitOutput* output = output_of(d.unit);
  if (output && d.id < output->controls.size() && p != set_of(output->controls[d.id]))
    set_switch(d.id, p, d.unit);
  if (d.flags & kSpring) held_switch = HeldSwitch{d.unit, d.id};
}

void LegacyDlls::end_switch_drag() {
  // Emptied while being read, so a second call does nothing.
  const std::optional<SwitchDrag> ended = std::exchange(drag, std::nullopt);
  if (!ended || !consist) return;
  if (ended->scale > 0)
    consist->switch_control(static_cast<std::uint64_t>(ended->unit), ended->id, 0.0f, true);
  if (ended->flags & kSpring) {
    const dllhost::UnitOutput* output = output_of(ended->unit);
    if (output && ended->id < output->controls.size()) {
      const dllhost::ControlRecord& control = output->controls[ended->id];
      if (set_of(control) != control.switch_64) set_switch(ended->id, control.switch_64, ended->unit);
    }
  }
  take_consist_log();
}

void LegacyDlls::release_held_switch() {
  const std::optional<HeldSwitch> held = std::exchange(held_switch, std::nullopt);
  if (!held || !consist) return;
  const dllhost::UnitOutput* output = output_of(held->unit);
  if (!output || held->id >= output->controls.size()) return;
  const dllhost::ControlRecord& control = output->controls[held->id];
  if (set_of(control) != control.switch_64) set_switch(held->id, control.switch_64, held->unit);
}

bool LegacyDlls::car_has_dll_cab(std::int64_t unit) const {
  const std::int64_t u = resolve_unit(unit);
  // The sign test stands before the cast, where a negative unit would turn into a huge index.
  return consist && u >= 0 && interior_of(u) && output_of(u) &&
         consist->unit_flag(static_cast<std::uint64_t>(u));
}

}  // namespace tarvelo::viewer
