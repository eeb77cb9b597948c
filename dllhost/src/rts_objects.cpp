// The RTS callbacks that hand out a unit's objects: by type and index, and by name through the
// name cache.

#include <cstdlib>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/layout_adapters.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

// A negative index turns into a huge unsigned one, -1 into 4294967295, so a single comparison
// rejects both ends of the range.
void* element(const ObjectArray& list, std::int32_t index) {
  const auto i = static_cast<std::uint32_t>(index);
  return i < list.size() ? list.at(i) : nullptr;
}

// Finds a screen by the display number stored in it, not by its place in the list.
const ScreenEntry* screen_of(const UnitRecord& unit, std::int32_t display) {
  for (const auto& s : unit.objects.screens)
    if (s->display == static_cast<std::uint32_t>(display)) return s.get();
  return nullptr;
}

// The address is read from a field of the object. Zero means the object has no name, which matches
// nothing, not even an empty name.
bool same_name(std::uint32_t address, const char16_t* name) {
  const auto* own = pointer_from<const char16_t>(address);
  return own != nullptr && equal_ignoring_case(own, name);
}

// The first object of the list whose name at `name_at` equals `name` ignoring case.
void* find_named(const ObjectArray& list, std::size_t name_at, const char16_t* name) {
  // name_at is a byte offset into the object, where the 32-bit address of its name lies. When
  // names repeat, the earliest in the list wins.
  for (std::uint32_t i = 0; i < list.size(); ++i)
    if (same_name(get_u32(list.at(i), name_at), name)) return list.at(i);
  return nullptr;
}

}  // namespace

void* DllSession::get_cab_object(const void* dll, const void* cab, std::int32_t type, std::int32_t index,
                                 std::int32_t second) {
  UnitRecord* unit = unit_of_cab(cab);
  // A cab that belongs to no known unit gets null for every type.
  if (unit == nullptr) return nullptr;
  const UnitObjects& o = unit->objects;
  switch (type) {
    case 1:
      return element(o.switches, index);
    case 2:
      return element(o.displays, index);
    case 4:
      return element(o.cab_doors, index);
    case 7:
      // The calling DLL goes along because the cabin may have to be shown in the layout that this
      // DLL expects.
      return adapt_cabin(*this, *unit, valid_dll_handle(dll));
    case 10: {
      // For types 10 and 11 the index is a display number. Type 10 gives the screen itself, type
      // 11 the element of that screen at position `second`, the one use of that argument.
      const ScreenEntry* s = screen_of(*unit, index);
      return s ? const_cast<std::uint8_t*>(s->screen) : nullptr;
    }
    case 11: {
      const ScreenEntry* s = screen_of(*unit, index);
      return s ? element(s->elements, second) : nullptr;
    }
    case 14:
      return element(o.cab_animations, index);
    case 15:
      return element(o.interior_lights, index);
    case 18:
      return element(o.texture_changes, index);
    default:
      // The key holds the type without the index, so requests for one type with different indexes
      // share one key.
      trace_once(u"cab_object" + signed_decimal(type), u"RTSGetCabObject code " + signed_decimal(type) +
                                                           u" index " + signed_decimal(index) +
                                                           u": none (not mirrored)");
      return nullptr;
  }
}

void* DllSession::get_loco_object(const void* dll, const void* loco, std::int32_t type, std::int32_t index) {
  UnitRecord* unit = unit_of_loco(loco);
  if (unit == nullptr) return nullptr;
  UnitObjects& o = unit->objects;
  // Looked up once here for the three types that hand out an adapted view: 3, 7 and 20.
  DllRecord* caller = valid_dll_handle(dll);
  switch (type) {
    case 3:
      return adapt_loco(*this, *unit, caller);
    case 4: {
      void* door = element(o.car_doors, index);
      // A missing door gives null with or without the trace; the variable adds a line with the
      // number of doors there are.
      if (door == nullptr && std::getenv("TARVELO_DLLHOST_TRACE") != nullptr)
        append_text(u"Door(" + signed_decimal(index) + u") of car " + decimal(unit->unit_index) +
                    u": it has " + decimal(o.car_doors.size()));
      return door;
    }
    case 7:
      return adapt_cabin(*this, *unit, caller);
    case 12:
      // The engine is handed out only while the unit is bound.
      return unit->bound ? unit->engine : nullptr;
    case 13:
      return element(o.diesel_parts, index);
    case 14:
      return element(o.animations, index);
    case 16:
      return element(o.lights, index);
    case 17:
      // Index 0 works for unbound units too, index 1 needs a bound one, and other values give
      // null. The result is the address of a member of the unit, so it is valid as long as the
      // unit's record.
      if (index == 0) return &o.sms;
      return index == 1 && unit->bound ? &o.cab_sms : nullptr;
    case 19:
      return element(o.params, index);
    case 20: {
      const auto i = static_cast<std::uint32_t>(index);
      if (i >= o.worked_with.size()) return nullptr;
      // An address that belongs to a known unit is replaced by that unit's view for the caller, as
      // type 3 would give it. Any other address is passed on as it is stored.
      void* entry = pointer_from<void>(o.worked_with[i]);
      UnitRecord* other = unit_of_loco(entry);
      return other ? adapt_loco(*this, *other, caller) : entry;
    }
    case 21:
      // The unit's own loco address, without the adapter that type 3 goes through.
      return unit->loco;
    default:
      trace_once(u"loco_object" + signed_decimal(type), u"RTSGetLocoObject code " + signed_decimal(type) +
                                                            u" index " + signed_decimal(index) +
                                                            u": none (not mirrored)");
      return nullptr;
  }
}

void* DllSession::get_object(const void* dll, const void* owner, std::int16_t selector, std::int32_t type,
                             std::int32_t index, std::int32_t second) {
  // The selector says what kind of object the owner is; 1 and 2 lead to the functions above, and
  // `second` matters for cabs alone.
  switch (selector) {
    case 1:
      return get_loco_object(dll, owner, type, index);
    case 2:
      return get_cab_object(dll, owner, type, index, second);
    case 4: {
      // This check has to come first: the reads below take fixed offsets from the owner's memory,
      // so the pointer must belong to a known unit.
      if (unit_of_object(owner) == nullptr) return nullptr;
      const auto* auxlib = static_cast<const std::uint8_t*>(owner);
      // The object holds these two as 32-bit addresses, at byte 16 for type 3 and at byte 36 for
      // type 17.
      if (type == 3) return pointer_from<void>(get_u32(auxlib, 16));
      if (type == 17) return pointer_from<void>(get_u32(auxlib, 36));
      return nullptr;
    }
    default:
      return nullptr;
  }
}

namespace {

// The full scan behind the name cache, run through the callback given to lookup. A null owner or
// name and an unknown unit all give null.
void* find_loco_object_by_name(const DllSession& session, const void* owner, std::int32_t type,
                               const char16_t* name) {
  const UnitRecord* unit = owner ? session.unit_of_loco(owner) : nullptr;
  if (unit == nullptr || name == nullptr) return nullptr;
  const UnitObjects& o = unit->objects;
  switch (type) {
    case 4:
      // The name's offset depends on the kind of object: 8 in doors, 0 in animations and params,
      // 44 in auxlibs. A wrong offset would make find_named follow some other field as a text
      // address.
      return find_named(o.car_doors, 8, name);
    case 14:
      return find_named(o.animations, 0, name);
    case 19:
      return find_named(o.params, 0, name);
    case 22:
      return find_named(o.auxlibs, 44, name);
    default:
      return nullptr;
  }
}

// The counterpart for cabs. Types 4 and 14 occur in both scans but lead to different lists here,
// the cab's doors and animations.
void* find_cab_object_by_name(const DllSession& session, const void* owner, std::int32_t type,
                              const char16_t* name) {
  const UnitRecord* unit = owner ? session.unit_of_cab(owner) : nullptr;
  if (unit == nullptr || name == nullptr) return nullptr;
  const UnitObjects& o = unit->objects;
  switch (type) {
    case 1:
      return find_named(o.switches, 8, name);
    case 2:
      return find_named(o.displays, 8, name);
    case 4:
      return find_named(o.cab_doors, 8, name);
    case 14:
      return find_named(o.cab_animations, 0, name);
    default:
      return nullptr;
  }
}

void* find_param_by_name(const DllSession& session, const void* owner, std::int32_t type,
                         const char16_t* name) {
  // The owner's memory is read below, so it must first prove to be an object of a known unit. Type
  // 19 is the one type with names here.
  if (owner == nullptr || name == nullptr || type != 19 || session.unit_of_object(owner) == nullptr)
    return nullptr;
  const auto* auxlib = static_cast<const std::uint8_t*>(owner);
  // The object keeps a 16-bit count at byte 24 and the address of its params at byte 32.
  const std::uint16_t count = get_u16(auxlib, 24);
  auto* params = pointer_from<std::uint8_t>(get_u32(auxlib, 32));
  // The params lie end to end, PARAM_SIZE bytes each, with the name's address at the start: entry
  // 2 begins at 2 * PARAM_SIZE. A null table ends the loop before the first read.
  for (std::uint32_t i = 0; params && i < count; ++i)
    if (same_name(get_u32(params + PARAM_SIZE * i, 0), name)) return params + PARAM_SIZE * i;
  return nullptr;
}

}  // namespace

void* DllSession::loco_object_by_name_further(const void* dll, const void* loco, std::int32_t type,
                                              const char16_t* name, std::int32_t extra) {
  // The 1 keeps locos apart from cabs in the cache. The DLL and `extra` are part of the key though
  // the scan uses neither, so two DLLs asking for the same name can have an entry each.
  return impl_->name_cache.lookup(*this, impl_->name_check, name_head(1, loco, known_dll(dll), type, extra),
                                  name, [&] { return find_loco_object_by_name(*this, loco, type, name); });
}

void* DllSession::cab_object_by_name_further(const void* dll, const void* cab, std::int32_t type,
                                             const char16_t* name, std::int32_t extra) {
  // Kind 2 marks cabs, so an answer for a loco is never taken for one of a cab, even with equal
  // type and name.
  return impl_->name_cache.lookup(*this, impl_->name_check, name_head(2, cab, known_dll(dll), type, extra),
                                  name, [&] { return find_cab_object_by_name(*this, cab, type, name); });
}

void* DllSession::get_object_by_name(const void* dll, const void* owner, std::int16_t selector,
                                     std::int32_t type, const char16_t* name, std::int32_t extra) {
  switch (selector) {
    case 1:
      return get_loco_object_by_name(dll, owner, type, name, extra);
    case 2:
      return get_cab_object_by_name(dll, owner, type, name, extra);
    case 4:
      // The DLL is left out of this key, so all callers share one answer per owner, type, name and
      // `extra`.
      return impl_->name_cache.lookup(*this, impl_->name_check, name_head(4, owner, nullptr, type, extra),
                                      name, [&] { return find_param_by_name(*this, owner, type, name); });
    default:
      return nullptr;
  }
}

}  // namespace tarvelo::dllhost
