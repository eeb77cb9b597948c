// The per-frame calls (speed limits and cab signals, then _Run) and the calls around switching a
// cab control (_CanSwitch and _Switched), each with the aux libraries' calls before and after.

#include <algorithm>
#include <cstdlib>

#include "dll_calls.h"
#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/float_control.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/layout_adapters.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::uint16_t BEFORE_MAIN = 0x8000;
constexpr std::uint16_t CALL_RUN = 1, CALL_ALSN = 2, CALL_SPEED_LIMIT = 3, CALL_SWITCHED = 4,
                        CALL_CAN_SWITCH = 5;
constexpr std::size_t OLD_SIGNAL_SIZE = 28;

bool has_call(const AuxEntry& aux, std::uint16_t code) {
  return std::any_of(aux.calls.begin(), aux.calls.end(), [&](const AuxCall& c) { return c.code == code; });
}

// Flips just the sign bit of a float, so a second flip restores the exact bits, zeros included.
void flip_sign(std::uint8_t* o, std::size_t at) { put_u32(o, at, get_u32(o, at) ^ 0x80000000u); }

// A signal list as the DLLs get it: the signal-unit index replaced by the address of its object.
struct SignalList {
  std::vector<SignalRecord> records;
  std::vector<std::uint8_t> old_form;  // 28 bytes a record, made when a DLL asks for it

  // A negative index becomes a null address. Clearing old_form makes data_for build it again from
  // the new records.
  void fill(const DllSession& session, const std::vector<SignalRecord>& list) {
    records = list;
    old_form.clear();
    for (SignalRecord& r : records)
      r.signal_unit = r.signal_unit < 0 ? 0
                                        : static_cast<std::int32_t>(address_of(session.signal_unit_object(
                                              static_cast<std::uint32_t>(r.signal_unit))));
  }
  // The pointer belongs to this object and holds until the next fill, so the list must outlive the
  // DLL call. The old form keeps the first 28 bytes of each record: three records become 84 bytes
  // in a row. An empty list gives null, matching a count of 0.
  const void* data_for(const DllRecord& dll) {
    if (records.empty()) return nullptr;
    if (dll.signals_adapter != 1) return records.data();
    if (old_form.empty())
      for (const SignalRecord& r : records) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
        old_form.insert(old_form.end(), b, b + OLD_SIGNAL_SIZE);
      }
    return old_form.data();
  }
  std::uint32_t count() const { return static_cast<std::uint32_t>(records.size()); }
};

}  // namespace

void DllSession::speed_limit_alsn_pass(const FrameState& frame) {
  Impl& s = *impl_;
  SignalList cab_signal;
  cab_signal.fill(*this, frame.signals[0]);
  // -1 stands for no limit, and negative entries are ignored. Only the first value of each group
  // of three counts: 80, -1 and 60 give 60.
  float least = -1.0f;
  for (int g = 0; g < 3; ++g) {
    const float v = frame.speed_limits[3 * g];
    if (v >= 0 && (least < 0 || v < least)) least = v;
  }
  if (s.train_count > 0 && !s.trains.empty() && !s.trains[0]->units.empty()) {
    const auto& members = s.trains[0]->units;
    const UnitRecord* leading = s.frame.direction_flag ? members.back() : members.front();
    for (UnitRecord* u : members) {
      if (!u->has_cab()) continue;
      // Each cab's block is cleared first, so a leading cab without a signal record does not keep
      // the one from the last frame.
      std::memset(u->cabin + 108, 0, 32);
      // Must come before the copy below: a record is at least 28 bytes long, so from 108 it covers
      // offset 132 and its own value replaces the -1 in the leading cab.
      put_f32(u->cabin, 132, -1.0f);
      if (u != leading)
        put_u32(u->cabin, 112, 8);
      else if (!cab_signal.records.empty())
        std::memcpy(u->cabin + 108, cab_signal.records.data(), sizeof(SignalRecord));
    }
  }
  set_dll_float_control();
  SpeedLimitValue groups[3];
  std::memcpy(groups, frame.speed_limits.data(), sizeof groups);
  for (const auto& owned : s.units) {
    UnitRecord& u = *owned;
    if (u.train_index != 0 || !u.is_locomotive() || !u.initialised || !u.usable_dll()) continue;
    DllRecord& main = *u.dll;
    if (main.speed_limit)
      call_dll(
          *this, main, u"SpeedLimit",
          SpeedLimitCall{main.speed_limit, adapt_loco(*this, u, &main), {groups[0], groups[1], groups[2]}});
    for (std::size_t j = 0; j < u.objects.aux.size(); ++j) {
      DllRecord* aux = u.objects.aux[j].dll;
      // Having the entry point is not enough for an aux library; its call list must name the call
      // as well. The main DLL needs only the entry point.
      if (!callable(aux) || aux->speed_limit == nullptr || !has_call(u.objects.aux[j], CALL_SPEED_LIMIT))
        continue;
      call_dll(*this, *aux, u"SpeedLimit (aux)",
               SpeedLimitCall{aux->speed_limit, auxlib(u, j), {groups[0], groups[1], groups[2]}});
    }
    if (!u.has_cab() || get_u32(u.cabin, 52) == 0) continue;
    // 1 when the unit's orientation and the frame's direction flag disagree. A reversed unit with
    // the flag at 1 gives 0, and with the flag at 0 gives 1.
    const std::uint32_t direction = (u.reversed() ? 1 : 0) != s.frame.direction_flag ? 1 : 0;
    SignalList lists[3];
    // frame.signals[0] is the cab signal used above, so the three lists for the DLLs start at
    // index 1.
    for (int k = 0; k < 3; ++k) lists[k].fill(*this, frame.signals[k + 1]);
    const auto alsn = [&](AlsnFn entry, DllRecord& dll, void* object, std::u16string_view name) {
      AlsnCall call{entry, object, {}, {}, least, frame.next_limit, frame.next_limit_distance, direction};
      // The form is chosen per callee, so the main DLL and an aux library with different signal
      // adapters can share the same lists.
      for (int k = 0; k < 3; ++k) {
        call.lists[k] = lists[k].data_for(dll);
        call.counts[k] = lists[k].count();
      }
      call_dll(*this, dll, name, call);
    };
    if (main.alsn && !main.switched_off) alsn(main.alsn, main, adapt_loco(*this, u, &main), u"ALSN");
    for (std::size_t j = 0; j < u.objects.aux.size(); ++j) {
      DllRecord* aux = u.objects.aux[j].dll;
      if (!callable(aux) || aux->alsn == nullptr || !has_call(u.objects.aux[j], CALL_ALSN)) continue;
      alsn(aux->alsn, *aux, auxlib(u, j), u"ALSN (aux)");
    }
  }
}

// Runs one unit for a frame: aux calls marked BEFORE_MAIN, then the main DLL, then the remaining
// aux calls. The flag values match those of init_state, where 256 also marks entering and 1024 a
// train of kind 5.
void DllSession::run_unit(UnitRecord& u, float step, float world) {
  std::uint32_t flags = (u.loco_u32(LOCO_FLAGS) & FLAG_ENTERED) ? 256 : 0;
  if (u.train && u.train->kind == 5) flags += 1024;
  const bool electric = u.settings.engine_kind == KIND_ELECTRIC;
  if (electric) u.loco[13] = u.engine[208];
  // Kept in a local so that the flip before the calls and the one after them always pair up, even
  // if a DLL changes what reversed() reads.
  const bool reversed = u.reversed();
  if (reversed) {
    flip_sign(u.loco, 68);
    flip_sign(u.loco, 72);
  }
  set_dll_float_control();
  const auto aux_pass = [&](bool before) {
    for (std::size_t j = 0; j < u.objects.aux.size(); ++j) {
      AuxEntry& entry = u.objects.aux[j];
      for (const AuxCall& c : entry.calls) {
        // Tested before each call and not once per library, so a library that stops being callable
        // during one call gets none of its remaining ones.
        if (!callable(entry.dll) || entry.dll->run == nullptr) break;
        if (c.code != CALL_RUN || ((c.flags & BEFORE_MAIN) != 0) != before) continue;
        set_bits(auxlib(u, j), 48, 1, !before);
        call_dll(*this, *entry.dll, u"Run (aux)",
                 RunCall{entry.dll->run, auxlib(u, j), adapt_loco(*this, u, entry.dll), flags, step, world});
      }
    }
  };
  aux_pass(true);
  if (u.usable_dll() && u.dll->run)
    call_dll(*this, *u.dll, u"Run",
             RunCall{u.dll->run, u.engine, adapt_loco(*this, u, u.dll), flags, step, world});
  aux_pass(false);
  // The DLLs may have written new values in the unit's own direction; the second flip turns those
  // back too.
  if (reversed) {
    flip_sign(u.loco, 68);
    flip_sign(u.loco, 72);
  }
  // Copied again after the calls, so a change the DLL made to the engine byte shows in the LOCO
  // within the same frame.
  if (electric) u.loco[13] = u.engine[208];
}

namespace {

// The first text joins control, position and DLL path, so a refusal of another position or by
// another DLL has a key of its own. Control 5 to position 2 starts with "refused5/2".
void trace_refusal(DllSession& session, const DllRecord& dll, std::uint32_t control, std::uint32_t position) {
  session.trace_once(
      u"refused" + decimal(control) + u"/" + decimal(position) + dll.path,
      u"CanSwitch " + decimal(control) + u" to " + decimal(position) + u": refused by " + dll.path);
}

}  // namespace

// Makes one stage, before or after the main DLL, of the aux calls for a switch. `a` is the
// control; `b` is the position asked for with CanSwitch, but the previous position with Switched.
// A refusal does not end the loop: the other libraries are still asked and the answer stays false.
// For Switched the result is always true.
bool DllSession::call_aux_switch(UnitRecord& u, std::uint16_t code, bool before, std::uint32_t a,
                                 std::uint32_t b) {
  bool answer = true;
  for (std::size_t j = 0; j < u.objects.aux.size(); ++j) {
    AuxEntry& entry = u.objects.aux[j];
    for (const AuxCall& c : entry.calls) {
      if (!callable(entry.dll)) break;
      if (c.code != code || ((c.flags & BEFORE_MAIN) != 0) != before) continue;
      set_bits(auxlib(u, j), 48, 1, !before);
      DllRecord& dll = *entry.dll;
      void* loco = nullptr;
      if (code == CALL_SWITCHED && dll.switched) {
        loco = adapt_loco(*this, u, &dll);
        call_dll(*this, dll, u"Switched (aux)", SwitchedCall{dll.switched, loco, auxlib(u, j), a, b});
      } else if (code == CALL_CAN_SWITCH && dll.can_switch) {
        // Starts as true, so a call that leaves the answer unwritten counts as permission.
        bool allowed = true;
        loco = adapt_loco(*this, u, &dll);
        call_dll(*this, dll, u"CanSwitch (aux)",
                 CanSwitchCall{dll.can_switch, loco, auxlib(u, j), a, b, &allowed});
        if (!allowed) {
          trace_refusal(*this, dll, a, b);
          answer = false;
        }
      }
    }
  }
  return answer;
}

// Asks in three stages: early aux calls, the main DLL, late aux calls. A refusal in one stage
// means the later stages are not asked. A unit that is not initialised or has no usable DLL has
// nobody to object, so the switch is allowed.
bool call_can_switch(DllSession& session, UnitRecord& u, std::uint32_t control, std::uint32_t position) {
  if (!u.initialised || !u.usable_dll()) return true;
  set_dll_float_control();
  if (!session.call_aux_switch(u, CALL_CAN_SWITCH, true, control, position)) return false;
  DllRecord& dll = *u.dll;
  if (dll.can_switch && !dll.switched_off) {
    bool allowed = true;
    call_dll(
        session, dll, u"CanSwitch",
        CanSwitchCall{dll.can_switch, adapt_loco(session, u, &dll), u.engine, control, position, &allowed});
    if (!allowed) {
      trace_refusal(session, dll, control, position);
      return false;
    }
  }
  return session.call_aux_switch(u, CALL_CAN_SWITCH, false, control, position);
}

// Reports a switch already made: the new position is read from field 44 of the switch object, and
// the DLLs are passed the previous one. It uses the same three stages as call_can_switch, but no
// answer can stop it.
void DllSession::call_switched(UnitRecord& u, std::uint32_t control, std::uint32_t previous) {
  if (!u.usable_dll()) return;
  if (std::getenv("TARVELO_DLLHOST_TRACE") != nullptr)
    append_text(u"Switched " + decimal(control) + u" from " + decimal(previous) + u" to " +
                decimal(get_u32(u.objects.switches.at(control), 44)));
  set_dll_float_control();
  call_aux_switch(u, CALL_SWITCHED, true, control, previous);
  DllRecord& dll = *u.dll;
  if (dll.switched && !dll.switched_off)
    call_dll(*this, dll, u"Switched",
             SwitchedCall{dll.switched, adapt_loco(*this, u, &dll), u.engine, control, previous});
  call_aux_switch(u, CALL_SWITCHED, false, control, previous);
}

}  // namespace tarvelo::dllhost
