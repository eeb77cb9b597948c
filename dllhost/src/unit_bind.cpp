// Binding a unit to its DLLs on first use: the ENGINE object, the stack, the parameters, the value
// arrays and the aux libraries' objects.

#include <algorithm>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/dll_version_check.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

// The count must not exceed the length of the list, as the elements are read without a check. Each
// record gets a name pointer at 0, the number at 4 and a text pointer at 8.
void make_params(DllSession& session, ObjectArray& params,
                 const std::vector<trainplugin::LibraryParameter>& list, std::uint32_t count) {
  params.make(count, PARAM_SIZE);
  for (std::uint32_t i = 0; i < count; ++i) {
    put_ptr(params.at(i), 0, session.pool_text(list[i].name));
    put_f32(params.at(i), 4, list[i].value);
    put_ptr(params.at(i), 8, session.pool_text(list[i].text));
  }
}

}  // namespace

// Does its work once per unit. A failure returns before bound is set, so the next call tries
// again.
bool DllSession::bind_unit(UnitRecord& unit) {
  if (unit.bound) return unit.usable_dll();
  const UnitSettings& s = unit.settings;
  if (s.dll_path.empty()) return false;
  impl_->empty_name_cache();
  DllRecord* dll = get_or_load_dll(s.dll_path);
  if (dll == nullptr) return false;
  unit.dll = dll;
  // Uses are counted per binding: one for the unit and one for each aux entry, even where they
  // share a DLL.
  ++dll->uses;
  UnitObjects& o = unit.objects;
  std::uint8_t* loco = unit.loco;
  std::uint8_t* engine = unit.engine;

  // The larger of the unit's setting and the size the DLL declares is asked for: 10 and 32 ask for
  // 32.
  const std::uint32_t cells = capped_count(
      *this, unit, "stack cells", std::max<std::uint64_t>(s.variable_stack, dll->version_slots[SLOT_STACK]));
  put_u32(loco, 428, cells);
  // At least one cell is made even for a count of 0, while the count stored in the locomotive
  // stays 0.
  o.stack.make(std::max(cells, 1u), 4);
  make_params(*this, o.params, s.engine_parameters,
              capped_count(*this, unit, "parameters", s.engine_parameters.size()));
  // A locomotive with 0 in this field still gets value arrays with one element.
  const std::uint32_t engines = std::max(get_u32(loco, 392), 1u);
  for (ObjectArray& values : o.values) values.make(engines, 4);

  // The clearing has to come before the fields below are written, and it gives the remaining ones
  // a value of zero.
  std::memset(engine, 0, ENGINE_ROOM);
  put_ptr(engine, 12, unit.has_cab() ? unit.cabin : nullptr);
  put_ptr(engine, 16, &o.cab_sms);
  put_ptr(engine, 20, o.stack.data());
  put_ptr(engine, 24, o.params.data());
  put_ptr(engine, 40, o.values[0].data());
  put_ptr(engine, 44, o.values[1].data());
  put_ptr(engine, 48, o.values[2].data());
  put_f32(engine, 80, -1.0f);
  put_u16(engine, 110, static_cast<std::uint16_t>(o.lights.size()));
  put_u16(engine, 112, static_cast<std::uint16_t>(o.params.size()));

  // The engine's address is stored twice, here and at 484.
  put_ptr(loco, 444, engine);
  put_ptr(loco, 452, reinterpret_cast<const void*>(dll->can_work_with));
  put_ptr(loco, 456, reinterpret_cast<const void*>(dll->change_loco));
  put_ptr(loco, 460, reinterpret_cast<const void*>(dll->lost_master));
  put_ptr(loco, 464, reinterpret_cast<const void*>(dll->alsn));
  put_ptr(loco, 468, reinterpret_cast<const void*>(dll->speed_limit));
  put_ptr(loco, 472, dll);
  put_ptr(loco, 484, engine);
  put_ptr(loco, 488, reinterpret_cast<const void*>(dll->init));
  put_ptr(loco, 492, reinterpret_cast<const void*>(dll->run));
  put_ptr(loco, 496, reinterpret_cast<const void*>(dll->can_switch));
  put_ptr(loco, 500, reinterpret_cast<const void*>(dll->switched));

  // The AUXLIB array is made once, for the aux libraries whose DLLs can be used.
  std::vector<std::pair<const AuxLibrary*, DllRecord*>> usable;
  // An aux library whose DLL cannot be used is left out without failing the binding. The entries
  // close up: if the second of three fails, the third becomes entry 1.
  for (const AuxLibrary& aux : s.aux_libraries)
    if (DllRecord* d = get_or_load_dll(aux.module_path)) usable.emplace_back(&aux, d);
  o.aux.clear();
  // The list gets its final size before the loop, so entries do not move while their addresses are
  // being handed out.
  o.aux.resize(usable.size());
  o.auxlibs.make(static_cast<std::uint32_t>(usable.size()), AUXLIB_SIZE);
  for (std::uint32_t j = 0; j < usable.size(); ++j) {
    const AuxLibrary& aux = *usable[j].first;
    DllRecord* d = usable[j].second;
    ++d->uses;
    AuxEntry& entry = o.aux[j];
    entry.dll = d;
    entry.calls = aux.calls;
    entry.has_sound = aux.has_sound;
    const std::uint32_t aux_cells =
        capped_count(*this, unit, "stack cells",
                     std::max<std::uint64_t>(aux.variable_stack, d->version_slots[SLOT_STACK]));
    // As with the unit's own stack, there is at least one cell, and the true count goes into the
    // record at 28.
    entry.stack.make(std::max(aux_cells, 1u), 4);
    make_params(*this, entry.params, aux.parameters,
                capped_count(*this, unit, "parameters", aux.parameters.size()));
    // The first word of the sound object is its named block, which is where is_sms_trigger_on
    // looks for it.
    put_ptr(entry.sms->bytes, 0, impl_->named_block(aux.sound));
    put_u32(entry.sms->bytes, 4, 3);

    std::uint8_t* a = o.auxlibs.at(j);
    put_ptr(a, 12, d);
    put_ptr(a, 16, loco);
    put_ptr(a, 20, entry.stack.data());
    put_u16(a, 24, static_cast<std::uint16_t>(entry.params.size()));
    put_u32(a, 28, aux_cells);
    put_ptr(a, 32, entry.params.data());
    // The sound object is filled in either case, but the record points to it only when the library
    // has sound.
    put_ptr(a, 36, entry.has_sound ? entry.sms.get() : nullptr);
    put_ptr(a, 44, pool_text(aux.name));
    put_ptr(a, 52, reinterpret_cast<const void*>(d->change_loco));
    put_ptr(a, 56, reinterpret_cast<const void*>(d->lost_master));
    put_ptr(a, 60, reinterpret_cast<const void*>(d->alsn));
    put_ptr(a, 64, reinterpret_cast<const void*>(d->speed_limit));
    put_ptr(a, 68, reinterpret_cast<const void*>(d->init));
    put_ptr(a, 72, reinterpret_cast<const void*>(d->run));
    put_ptr(a, 76, reinterpret_cast<const void*>(d->can_switch));
    put_ptr(a, 80, reinterpret_cast<const void*>(d->switched));
    // Lets the address of this aux record be traced back to its unit.
    impl_->object_handles[a] = &unit;
  }
  // The pair holds the array's address and its length. It lives in the unit's objects, so the
  // pointer stored at 476 is good for as long as the unit is.
  o.aux_pair[0] = address_of(o.auxlibs.data());
  o.aux_pair[1] = o.auxlibs.size();
  unit.bound = true;
  // Without a usable aux library the field is null rather than a pair with length 0.
  put_ptr(loco, 476, o.auxlibs.size() ? o.aux_pair : nullptr);
  return true;
}

}  // namespace tarvelo::dllhost
