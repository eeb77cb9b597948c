// The cab controls' positions: the can-switch query, switching by the driver, the control record
// of the reply and the motion of every frame.

#include <climits>
#include <cmath>

#include "dll_calls.h"
#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/control_motion.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

// Byte offsets into the DLL-visible switch object. POSITION is where the control is to go, SETTLED
// the last position it reached, and CONTINUOUS the fractional place in between.
constexpr std::size_t SETTLED = 44, POSITION = 48, COUNT = 52, FLAGS = 68, SECONDS = 76, CONTINUOUS = 84;
constexpr std::uint32_t FROM_ONE = 0x2, RESTORE = 0x40, WRAPS = 0x10000, LOCKED = 0x20000;
constexpr int MOST_JUMPS = 16;

// A jump across the first group that has one, or nothing.
bool find_jump(const std::vector<std::vector<float>>& groups, float c, float next, float target, float& v,
               float& w) {
  // The stops in a group must ascend, as both searches for w rely on it. Moving from 0.5 towards 3
  // with next = 1.2 and the group {1, 2, 3}, the first stop crossed is v = 1 and the farthest one
  // not beyond the target is w = 3.
  const bool up = target > c;
  for (const auto& g : groups) {
    if (up) {
      std::size_t k = 0;
      while (k < g.size() && !(c < g[k] && g[k] <= next)) ++k;
      // No stop of this group lies in the step, so the next group is tried; the same happens when
      // a stop is crossed but no further one lies before the target.
      if (k == g.size()) continue;
      v = g[k];
      for (std::size_t m = g.size(); m-- > 0 && g[m] > v;)
        if (g[m] <= target) {
          w = g[m];
          return true;
        }
    } else {
      // Downwards the step covers (next, c], upwards (c, next], so a stop on which the control
      // stands counts only on the way down.
      std::size_t k = g.size();
      while (k-- > 0 && !(g[k] <= c && g[k] > next)) {
      }
      // When no stop matches, the last k-- wraps k round to the largest size_t, which marks the
      // failed search.
      if (k == static_cast<std::size_t>(-1)) continue;
      v = g[k];
      for (std::size_t m = 0; m < g.size() && g[m] < v; ++m)
        if (g[m] >= target) {
          w = g[m];
          return true;
        }
    }
  }
  return false;
}

// floor() as an integer, saturating: the continuous position is the DLL's to write.
std::int32_t whole(float v) {
  // Only NaN differs from itself. It has to go first, as it would pass both range checks below and
  // reach a cast that is undefined for it.
  if (!(v == v)) return 0;
  const float f = std::floor(v);
  if (f <= -2147483648.0f) return INT32_MIN;
  // 2147483648.0f is exact as a float while INT32_MAX is not, hence the comparison with the power
  // of two.
  if (f >= 2147483648.0f) return INT32_MAX;
  return static_cast<std::int32_t>(f);
}

}  // namespace

// Moves c towards target by at most a, measured in positions. Only the way to a stop uses up a;
// the jump from there is free. With c = 0.5, a = 1, target = 3 and the group {1, 2, 3}, reaching 1
// costs 0.5, the jump leads to 3, and the next round returns it. A NaN in c fails the comparisons
// and comes out as target.
float advance_control(float c, float target, float a, const std::vector<std::vector<float>>* groups) {
  for (int jumps = 0;;) {
    if (a <= 0 || c == target) return c;
    const float next = target > c ? std::min(target, c + a) : std::max(target, c - a);
    if (groups == nullptr || groups->empty()) return next;
    float v = 0, w = 0;
    if (!find_jump(*groups, c, next, target, v, w)) return next;
    a -= std::fabs(v - c);
    c = w;
    // Bounds the work of one call whatever the groups contain; the rest of the way is left to a
    // later frame.
    if (++jumps == MOST_JUMPS) return c;
  }
}

// The return value says whether the control exists, answer whether the move is allowed. An allowed
// position stays in the object, and animate_controls then moves the control there.
bool DllSession::can_switch(const SwitchQuery& query, std::uint8_t& answer) {
  answer = 0;
  if (!impl_->has_control(query.unit, query.control)) return false;
  UnitRecord& unit = *impl_->units[query.unit];
  std::uint8_t* sw = unit.objects.switches.at(query.control);
  const std::int32_t remembered = get_i32(sw, POSITION);
  // Stored before the call so that a DLL looking at the switch object sees the position in
  // question; a refusal puts the old one back.
  put_i32(sw, POSITION, query.position);
  const bool allowed =
      call_can_switch(*this, unit, query.control, static_cast<std::uint32_t>(query.position));
  if (!allowed) put_i32(sw, POSITION, remembered);
  answer = allowed ? 1 : 0;
  return true;
}

bool DllSession::switch_control(const SwitchCommand& command, std::uint8_t& moved) {
  moved = 0;
  if (!impl_->has_control(command.unit, command.control)) return false;
  UnitRecord& unit = *impl_->units[command.unit];
  UnitObjects& o = unit.objects;
  if (o.moved.size() < o.switches.size()) o.moved.resize(o.switches.size(), 0);
  std::uint8_t* sw = o.switches.at(command.control);
  const std::uint32_t flags = get_u32(sw, FLAGS);
  const std::uint32_t b = (flags & FROM_ONE) ? 1 : 0;
  const std::uint32_t n = get_u32(sw, COUNT);
  // Number of real positions. The test avoids unsigned wrap-around when n is 0, and a control with
  // fewer than two positions has nowhere to go.
  const std::uint32_t usable = b < n ? n - b : 0;
  if ((flags & LOCKED) || usable < 2) return true;
  // Place counted from the first position. std::max with 0.0f as its first argument also turns a
  // NaN written by the DLL into 0.
  const float e = std::max(0.0f, get_f32(sw, CONTINUOUS) - static_cast<float>(b));
  // End of the driver's movement: a restoring control goes back to its settled position, another
  // one to the nearest whole position. With b = 1 and e = 1.6 that is 1 + whole(2.1) = 3. Clearing
  // moved lets animate_controls finish the motion.
  if (command.mode != 0) {
    moved = 1;
    if (flags & RESTORE) {
      put_i32(sw, POSITION, get_i32(sw, SETTLED));
    } else if (!(b == 1 && get_i32(sw, POSITION) == 0)) {
      put_i32(sw, POSITION, static_cast<std::int32_t>(b) + whole(e + 0.5f));
      o.moved[command.control] = 0;
    }
    return true;
  }
  const float u = static_cast<float>(usable);
  float t = command.value + e;
  // These two lines work together when wrapping. With u = 8, t = 8.5 becomes 0.5, while t = 7.5
  // becomes -0.5 and then 7.5 again, so the stretch between the last position and the first stays
  // reachable.
  if (t > u - 1) t = (flags & WRAPS) ? t - u : u - 1;
  if (t < 0) t = (flags & WRAPS) ? t + u : 0;
  // A value that one wrap does not bring back, or none at all, stays inside the positions.
  if (!(t >= 0)) t = 0;
  // Adding u to a tiny negative t can round to u itself, which is already outside the range.
  if (t >= u) t = u - 1;
  const std::int32_t r = whole(t);
  std::int32_t q = r;
  if (b == 1)
    q = r + 1;
  else if (command.value > 0 && static_cast<std::uint32_t>(r) < n)
    q = r + 1;
  else if (command.value < 0 && r != 0)
    q = r - 1;
  // A refusal is still a handled command: the object stays untouched and moved remains 0.
  if (!call_can_switch(*this, unit, command.control, static_cast<std::uint32_t>(q))) return true;
  const std::int32_t position = r + static_cast<std::int32_t>(b);
  put_i32(sw, POSITION, position);
  put_f32(sw, CONTINUOUS, static_cast<float>(b) + t);
  o.moved[command.control] = 1;
  moved = 1;
  const std::int32_t settled = get_i32(sw, SETTLED);
  // The DLLs hear of a switch only when a whole position was crossed. SETTLED is updated first, so
  // they find the new position in the object and get the old one as the argument.
  if (r != whole(e) && settled != position) {
    put_i32(sw, SETTLED, position);
    call_switched(unit, command.control, static_cast<std::uint32_t>(settled));
  }
  return true;
}

ControlRecord DllSession::control_record(std::uint32_t unit, std::uint32_t control) const {
  if (!impl_->has_control(unit, control)) return ControlRecord{};
  const std::uint8_t* sw = impl_->units[unit]->objects.switches.at(control);
  return ControlRecord{get_i32(sw, SETTLED), get_i32(sw, POSITION), get_u32(sw, 64), get_u32(sw, FLAGS),
                       get_f32(sw, CONTINUOUS)};
}

// Brings each control of the initialised units one frame closer to its position, and reports it
// through call_switched on arrival.
void DllSession::animate_controls(float step) {
  for (const auto& owned : impl_->units) {
    UnitRecord& unit = *owned;
    if (!unit.initialised) continue;
    UnitObjects& o = unit.objects;
    const std::uint32_t count = o.switches.size();
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* sw = o.switches.at(i);
      const auto link = static_cast<std::int16_t>(get_u16(sw, 34));
      // A linked control copies the position of another one; negative, out-of-range and self links
      // are ignored. A link to a higher index reads that control before its own link has been
      // followed in this frame.
      if (link >= 0 && static_cast<std::uint32_t>(link) < count && static_cast<std::uint32_t>(link) != i)
        put_i32(sw, POSITION, get_i32(o.switches.at(static_cast<std::uint32_t>(link)), POSITION));
      const std::int32_t position = get_i32(sw, POSITION);
      const auto target = static_cast<float>(static_cast<std::uint32_t>(position));
      const std::int32_t settled = get_i32(sw, SETTLED);
      // While the driver holds the control within its settled position, the fractional place is
      // left as switch_control stored it. Once the two positions differ, the flag is dropped and
      // normal motion takes over.
      if (i < o.moved.size() && o.moved[i]) {
        if (settled == position) continue;
        o.moved[i] = 0;
      }
      if (settled == position) {
        put_f32(sw, CONTINUOUS, target);
        continue;
      }
      // Seconds per position: with step = 0.05 and seconds = 0.5 the control moves 0.1 of a
      // position. Zero or less means that it arrives at once.
      const float seconds = get_f32(sw, SECONDS);
      const float next = seconds > 0 ? advance_control(get_f32(sw, CONTINUOUS), target, step / seconds,
                                                       i < o.stops.size() ? &o.stops[i] : nullptr)
                                     : target;
      // Exact comparison works because advance_control returns target itself on arrival, not a sum
      // close to it.
      if (next == target) {
        put_i32(sw, SETTLED, position);
        put_f32(sw, CONTINUOUS, target);
        call_switched(unit, i, static_cast<std::uint32_t>(settled));
      } else {
        put_f32(sw, CONTINUOUS, next);
      }
    }
  }
}

}  // namespace tarvelo::dllhost
