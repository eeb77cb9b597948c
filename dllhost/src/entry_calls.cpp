// The entry points at unit level: initialising a unit, the change of the driven locomotive, the
// multiple-unit pass that asks _CanWorkWith and the lost-master pass.

#include <algorithm>

#include "dll_calls.h"
#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/float_control.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/layout_adapters.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

// Writes the address of the vector's own storage into the LOCO, so it has to run again after any
// change to the list: a push_back may move the storage.
void publish_worked_with(UnitRecord& unit) {
  auto& list = unit.objects.worked_with;
  unit.set_loco_u32(LOCO_WORKED_COUNT, static_cast<std::uint32_t>(list.size()));
  put_ptr(unit.loco, LOCO_WORKED_WITH, list.empty() ? nullptr : list.data());
}

}  // namespace

// Makes the state word passed to Init. Bit 0 says that some unit of the train is not a locomotive
// or has state bit 0x08, and bit 1 is the enter flag; an enter_value of 0 or more replaces both
// with its low byte. For example, both bits set, on_enter and a train of kind 5 give 3 + 256 +
// 1024 = 1283.
std::uint32_t init_state(const DllSession& session, const UnitRecord& unit, bool on_enter) {
  std::uint32_t b = 0;
  std::uint8_t kind = 0;
  if (unit.train) {
    kind = unit.train->kind;
    for (const UnitRecord* u : unit.train->units)
      if (!u->is_locomotive() || (u->loco_u32(LOCO_STATE) & 0x08)) b = 1;
  }
  const FrameValues& f = session.frame_values();
  std::uint32_t state =
      f.enter_value >= 0 ? static_cast<std::uint32_t>(f.enter_value) & 0xFF : b + (f.enter_flag ? 2 : 0);
  if (on_enter) state += 256;
  if (kind == 4) state += 512;
  if (kind == 5) state += 1024;
  return state;
}

// The unit must already be bound, since unit.dll is dereferenced unchecked. STATE_INITIALISED is
// set only at the end, so a unit whose Init failed is tried again on the next call, and one that
// succeeded returns at once.
bool DllSession::init_unit(UnitRecord& unit, std::uint32_t state) {
  if (unit.loco_u32(LOCO_STATE) & STATE_INITIALISED) return true;
  set_dll_float_control();
  DllRecord& main = *unit.dll;
  const float world = impl_->frame.world_value;
  bool result = true;
  if (main.init) {
    const InitCall call{main.init, unit.engine, adapt_loco(*this, unit, &main), state, world, &result};
    if (!call_dll(*this, main, u"Init", call)) return false;
  }
  // `result` is part of the loop condition: after the main DLL or an aux library answers false, no
  // further library is initialised.
  for (std::size_t j = 0; result && j < unit.objects.aux.size(); ++j) {
    DllRecord* aux = unit.objects.aux[j].dll;
    if (!callable(aux) || aux->init == nullptr) continue;
    bool answer = true;
    const InitCall call{aux->init, auxlib(unit, j), adapt_loco(*this, unit, aux), state, world, &answer};
    if (call_dll(*this, *aux, u"Init (aux)", call)) result = answer;
  }
  if (!result) {
    append_text(u"DLL " + main.path + u": Init returned false for car " + decimal(unit.unit_index));
    return false;
  }
  unit.set_loco_u32(LOCO_STATE, unit.loco_u32(LOCO_STATE) | STATE_INITIALISED);
  unit.initialised = true;
  if (unit.settings.engine_kind == KIND_ELECTRIC) unit.loco[13] = unit.engine[208];
  return true;
}

void DllSession::call_aux_change_loco(UnitRecord& unit, bool lost_master, const UnitRecord* other,
                                      std::uint32_t value) {
  // The handle must lead back to the very same record. Otherwise the libraries get a null master
  // instead of a LOCO the session does not know.
  UnitRecord* known = other ? unit_of_loco(other->loco) : nullptr;
  if (known != other) known = nullptr;
  for (std::size_t j = 0; j < unit.objects.aux.size(); ++j) {
    DllRecord* aux = unit.objects.aux[j].dll;
    if (!callable(aux)) continue;
    ChangeLocoFn entry = lost_master ? aux->lost_master : aux->change_loco;
    if (entry == nullptr) continue;
    set_bits(auxlib(unit, j), 48, 1, true);
    void* master = known ? adapt_loco(*this, *known, aux) : nullptr;
    call_dll(*this, *aux, lost_master ? u"LostMaster (aux)" : u"ChangeLoco (aux)",
             ChangeLocoCall{entry, auxlib(unit, j), master, value});
  }
}

// Aux libraries are told first, and also when the main DLL is unusable or has no ChangeLoco. The
// flags are read once, so every callee gets the same value even if an earlier one changes them in
// the LOCO.
void DllSession::call_main_change_loco(UnitRecord& unit, const UnitRecord* master) {
  const std::uint32_t flags = unit.loco_u32(LOCO_FLAGS);
  call_aux_change_loco(unit, false, master, flags);
  if (!unit.usable_dll() || unit.dll->change_loco == nullptr) return;
  set_dll_float_control();
  UnitRecord* known = master ? unit_of_loco(master->loco) : nullptr;
  if (known != master) known = nullptr;
  DllRecord& dll = *unit.dll;
  void* loco = adapt_loco(*this, unit, &dll);
  void* leader = known ? adapt_loco(*this, *known, &dll) : nullptr;
  call_dll(*this, dll, u"ChangeLoco", ChangeLocoCall{dll.change_loco, loco, leader, flags});
}

// Finds the unbroken run of linked units around `p`, puts the locomotives in it under `p` and
// rebuilds the list of those that work with it. Two neighbours count as linked only if the earlier
// one has LINKED_AFTER and the later one LINKED_BEFORE.
void DllSession::work_with_pass(UnitRecord& p, std::uint32_t mark) {
  Impl& s = *impl_;
  TrainRecord* train = p.train;
  if (train == nullptr) return;
  const std::uint32_t f0 = train->first_unit;
  const std::uint32_t end = f0 + static_cast<std::uint32_t>(train->units.size());
  const std::uint32_t i = p.unit_index;
  const auto flags = [&](std::uint32_t k) { return s.units[k]->loco_u32(LOCO_FLAGS); };
  std::uint32_t last = i;
  if (flags(i) & LINKED_AFTER)
    for (std::uint32_t k = i + 1; k < end && k < s.units.size(); ++k) {
      if (!(flags(k) & LINKED_BEFORE)) break;
      last = k;
      if (!(flags(k) & LINKED_AFTER)) break;
    }
  std::uint32_t first = i;
  // The index is compared before it is decremented, so the unsigned value cannot pass below f0:
  // with f0 = 2 and i = 4 the body sees 3, then 2.
  if (flags(i) & LINKED_BEFORE)
    for (std::uint32_t k = i; k-- > f0;) {
      if (!(flags(k) & LINKED_AFTER)) break;
      first = k;
      if (!(flags(k) & LINKED_BEFORE)) break;
    }
  p.objects.worked_with.clear();
  // `c` starts as the number of other units in the run and drops with each one left out; at 0
  // nothing is gathered. In a run of units 2 to 4 around a gathering unit 3 it starts at 2; if
  // unit 2 is refused it is 1, and unit 4 can still join.
  std::uint32_t c = last - first != 0 && (p.loco_u32(LOCO_STATE) & STATE_GATHERS) ? last - first : 0;
  for (std::uint32_t g = first; g <= last; ++g) {
    UnitRecord& q = *s.units[g];
    if (q.is_locomotive()) {
      // These point at elements of train->units, so they hold only as long as that vector's
      // storage does not move.
      put_ptr(q.loco, LOCO_FIRST_LINK, &train->units[first - f0]);
      put_ptr(q.loco, LOCO_LAST_LINK, &train->units[last - f0]);
    }
    if (c != 0 && (!q.is_locomotive() || (q.loco_u32(LOCO_STATE) & STATE_NOT_TAKEN))) {
      --c;
      continue;
    }
    if (!q.is_locomotive() || g == i) continue;
    const auto ask = pointer_from<std::remove_pointer_t<CanWorkWithFn>>(p.loco_u32(LOCO_CAN_WORK_WITH));
    if (c != 0 && ask != nullptr && p.usable_dll()) {
      const char16_t* series = pool_text(q.settings.locomotive_series, false);
      set_dll_float_control();
      bool answer = true;
      // A call that fails counts as a refusal. When `p` gathers but has no CanWorkWith entry or no
      // usable DLL, the locomotive is taken without being asked about.
      if (!call_dll(*this, *p.dll, u"CanWorkWith", CanWorkWithCall{ask, q.loco, series, &answer}, false) ||
          !answer) {
        --c;
        continue;
      }
    }
    std::uint32_t state = q.loco_u32(LOCO_STATE) | STATE_WITH_MASTER;
    if (mark == 1) state |= STATE_MARKED;
    q.set_loco_u32(LOCO_STATE, state);
    // A unit that joins another stops gathering for itself, and its emptied list is published so
    // that its LOCO no longer points at the old entries.
    if (c != 0) {
      q.set_loco_u32(LOCO_STATE, state & ~STATE_GATHERS);
      q.objects.worked_with.clear();
      publish_worked_with(q);
    }
    // Runs after the new state is stored, because init_state and the DLL's Init read it from the
    // LOCO.
    if (bind_unit(q)) init_unit(q, init_state(*this, q, false));
    if (c != 0) p.objects.worked_with.push_back(address_of(q.loco));
  }
  publish_worked_with(p);
}

// Compares the list before and after a new work_with_pass and tells each unit that dropped out
// that it has lost its master. With an old list of A and B and a new one of B, only A gets the
// calls.
void DllSession::lost_master_pass(UnitRecord& p, std::uint32_t mark) {
  // A copy, because work_with_pass clears the list in place.
  const std::vector<std::uint32_t> old = p.objects.worked_with;
  work_with_pass(p, mark);
  const auto& now = p.objects.worked_with;
  for (std::uint32_t r : old) {
    if (std::find(now.begin(), now.end(), r) != now.end()) continue;
    // The list holds plain 32-bit addresses, so each is looked up again; one that no longer
    // belongs to a unit is passed over.
    UnitRecord* u = unit_of_loco(pointer_from<const void>(r));
    if (u == nullptr) continue;
    u->set_loco_u32(LOCO_STATE, u->loco_u32(LOCO_STATE) & ~STATE_MARKED);
    if (!u->initialised || !u->usable_dll()) continue;
    const std::uint32_t e = u->loco_u32(LOCO_FLAGS);
    call_aux_change_loco(*u, true, &p, e);
    DllRecord& dll = *u->dll;
    if (dll.lost_master == nullptr || dll.switched_off) continue;
    set_dll_float_control();
    void* loco = adapt_loco(*this, *u, &dll);
    void* former = adapt_loco(*this, p, &dll);
    call_dll(*this, dll, u"LostMaster", ChangeLocoCall{dll.lost_master, loco, former, e});
  }
}

void DllSession::check_lost_masters() {
  if (UnitRecord* entered = impl_->unit_at(impl_->entered_unit); entered && entered->is_locomotive())
    lost_master_pass(*entered, 1);
  for (std::size_t k = 0; k < impl_->units.size(); ++k) {
    UnitRecord& u = *impl_->units[k];
    // Both bits are required: 0x21 and 0x23 pass, 0x20 alone does not. Train 0 is left out here;
    // its entered unit is handled above with mark 1.
    if (u.train_index != 0 && u.is_locomotive() && (u.loco_u32(LOCO_STATE) & 0x21) == 0x21)
      lost_master_pass(u, 0);
  }
}

}  // namespace tarvelo::dllhost
