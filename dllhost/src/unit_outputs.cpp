// Reading what the DLLs wrote back into the unit outputs, with the sound-trigger rings and the
// DLL's event queue.

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/object_fields.h"
#include "tarvelo/dllhost/host/unit_output_reading.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::uint32_t QUEUE_CELLS = 32;
constexpr std::size_t QUEUE_AT = 144;

UnitBlock sms_values(const std::uint8_t* sms) {
  UnitBlock b{};
  for (int k = 0; k < 8; ++k) b.values[k] = get_u32(sms, 212 + 8 * k);
  return b;
}

UnitOutputBlock engine_block(const UnitRecord& unit) {
  const std::uint8_t* e = unit.engine;
  UnitOutputBlock b{};
  auto* out = reinterpret_cast<std::uint8_t*>(&b);
  std::memcpy(out + 0, e + 28, 12);
  std::memcpy(out + 12, e + 52, 36);
  std::memcpy(out + 48, e + 104, 6);
  std::memcpy(out + 56, e + 116, 4);
  std::memcpy(out + 60, e + 128, 12);
  if (unit.settings.engine_kind == KIND_ELECTRIC) {
    out[72] = e[208];
    out[73] = e[209];
    std::memcpy(out + 76, e + 212, 4);
  } else if (unit.settings.engine_kind == KIND_DIESEL) {
    out[80] = e[208];
    std::memcpy(out + 84, e + 212, 8);
  }
  return b;
}

// Sets +44 and +48 of every door whose global id matches.
void set_doors(ObjectArray& doors, std::vector<float>* timers, std::uint32_t id, std::int32_t state) {
  for (std::uint32_t i = 0; i < doors.size(); ++i) {
    if (get_u32(doors.at(i), 56) != id) continue;
    put_i32(doors.at(i), 44, state);
    put_i32(doors.at(i), 48, state);
    if (timers && i < timers->size()) (*timers)[i] = 0.0f;
  }
}

void set_matching(ObjectArray& objects, std::size_t key_at, std::uint32_t key, std::size_t value_at,
                  std::uint32_t value, bool sixteen) {
  for (std::uint32_t i = 0; i < objects.size(); ++i) {
    if (get_u32(objects.at(i), key_at) != key) continue;
    if (sixteen)
      put_u16(objects.at(i), value_at, static_cast<std::uint16_t>(value));
    else
      put_u32(objects.at(i), value_at, value);
  }
}

// What an event does to one unit of the reading unit's train.
void act_on(UnitRecord& target, const UnitRecord& reader, std::uint16_t code, std::uint16_t argument) {
  if (argument == 0) return;
  UnitObjects& o = target.objects;
  switch (code) {
    case 1:
    case 2: {
      std::uint32_t id = argument;
      if ((id == 1 || id == 2) && target.reversed() != reader.reversed()) id = 3 - id;
      const std::int32_t state = code == 1 ? 1 : 0;
      set_doors(o.car_doors, &o.door_timers, id, state);
      set_doors(o.cab_doors, nullptr, id, state);
      break;
    }
    case 7:
    case 8:
      set_matching(o.interior_lights, 84, argument, 80, code == 7 ? 1 : 0, false);
      break;
    case 11:
    case 12:
      set_matching(o.texture_changes, 4, argument, 10, code == 11 ? 1 : 0, true);
      break;
    default:
      break;
  }
}

// True when the unit's main DLL has a record and it is switched off, whether it faulted in a call
// or was refused when it was loaded (then the unit was never bound to it).
bool main_dll_off(const DllSession& session, const UnitRecord& unit) {
  if (unit.dll) return unit.dll->switched_off;
  if (unit.settings.dll_path.empty()) return false;
  const DllRecord* record = session.find_dll(unit.settings.dll_path);
  return record && record->switched_off;
}

}  // namespace

void drain_sms_queue(std::uint8_t* sms, std::vector<std::uint16_t>& triggers) {
  triggers.clear();
  const std::uint32_t start = get_u16(sms, 200);
  for (std::uint32_t i = 0; i < SMS_RING; ++i) {
    const std::size_t at = 8 + 2 * ((start + i) % SMS_RING);
    if (const std::uint16_t t = get_u16(sms, at); t != 0) {
      triggers.push_back(t);
      put_u16(sms, at, 0);
    }
  }
  put_u16(sms, 200, 0);
}

void copy_dll_text(const char16_t* text, std::u16string& out) {
  out.clear();
  guarded_dll_call(TextReadCall{text, &out});
}

void DllSession::read_unit_output(UnitRecord& unit, UnitOutput& out) {
  UnitObjects& o = unit.objects;
  // A unit whose DLL is off drives no more: the outputs it left behind would hold the train on
  // its last traction.
  out.dll_off = main_dll_off(*this, unit);
  out.dll_ready = unit.initialised && !out.dll_off;
  out.loco_13 = unit.loco[13];
  out.loco_14 = unit.loco[14];
  out.loco_flags = unit.is_locomotive() ? unit.loco_u32(LOCO_STATE) : 0;
  drain_sms_queue(o.sms.bytes, out.sound_triggers);
  drain_sms_queue(o.cab_sms.bytes, out.cab_sound_triggers);
  out.aux_sounds.assign(o.aux.size(), AuxSound{});
  for (std::size_t j = 0; j < o.aux.size(); ++j) {
    if (!o.aux[j].has_sound) continue;
    drain_sms_queue(o.aux[j].sms->bytes, out.aux_sounds[j].triggers);
    out.aux_sounds[j].values = sms_values(o.aux[j].sms->bytes);
  }
  out.lights.resize(o.lights.size());
  for (std::uint32_t i = 0; i < o.lights.size(); ++i) out.lights[i] = get_u32(o.lights.at(i), 0);
  out.events.clear();
  out.controls.resize(o.switches.size());
  for (std::uint32_t i = 0; i < o.switches.size(); ++i) {
    const std::uint8_t* sw = o.switches.at(i);
    out.controls[i] =
        ControlRecord{get_i32(sw, 44), get_i32(sw, 48), get_u32(sw, 64), get_u32(sw, 68), get_f32(sw, 84)};
  }
  out.cab_value = unit.has_cab() ? get_i32(unit.cabin, 112) : 8;
  out.displays.resize(o.displays.size());
  for (std::uint32_t i = 0; i < o.displays.size(); ++i) {
    const std::uint8_t* d = o.displays.at(i);
    DisplayRecord& r = out.displays[i];
    r.value = get_f32(d, 104);
    r.display_44 = get_u32(d, 44);
    r.state = get_i32(d, 92);
    std::memcpy(r.display_72, d + 72, 16);
  }
  out.doors.resize(o.car_doors.size());
  for (std::uint32_t i = 0; i < o.car_doors.size(); ++i)
    out.doors[i] = DoorRecord{get_i32(o.car_doors.at(i), 44), get_i32(o.car_doors.at(i), 48)};
  out.diesel_parts.resize(o.diesel_parts.size());
  for (std::uint32_t i = 0; i < o.diesel_parts.size(); ++i)
    std::memcpy(out.diesel_parts[i].bytes, o.diesel_parts.at(i), DIESELPART_SIZE);
  out.screens.resize(o.screens.size());
  for (std::size_t k = 0; k < o.screens.size(); ++k) {
    const ScreenEntry& entry = *o.screens[k];
    ScreenOutput& s = out.screens[k];
    s.display = entry.display;
    s.elements.resize(entry.elements.size());
    s.texts.resize(entry.elements.size());
    for (std::uint32_t i = 0; i < entry.elements.size(); ++i) {
      std::uint8_t* c = entry.elements.at(i);
      put_u32(c, 160, get_u32(c, 164));
      ScreenElement& e = s.elements[i];
      e.clssub_164 = get_u32(c, 164);
      e.clssub_136 = get_u32(c, 136);
      std::memcpy(e.clssub_140, c + 140, 16);
      std::memcpy(e.clssub_28, c + 28, 16);
      const std::vector<char16_t>& buffer = entry.texts[i];
      std::size_t n = 0;
      while (n < buffer.size() && buffer[n] != 0) ++n;
      s.texts[i].assign(buffer.data(), n);
    }
  }
  out.interior_lights.resize(o.interior_lights.size());
  for (std::uint32_t i = 0; i < o.interior_lights.size(); ++i)
    out.interior_lights[i] = get_u32(o.interior_lights.at(i), 80);
  out.texture_changes.resize(o.texture_changes.size());
  for (std::uint32_t i = 0; i < o.texture_changes.size(); ++i)
    out.texture_changes[i] = get_u16(o.texture_changes.at(i), 10);
  out.sound_block = sms_values(o.sms.bytes);
  out.cab_sound_block = sms_values(o.cab_sms.bytes);
  if (!out.dll_ready) {
    out.block = UnitOutputBlock{};
    return;
  }
  out.block = engine_block(unit);

  std::uint8_t* queue = unit.engine + QUEUE_AT;
  const auto cell = [&](std::uint32_t p) {
    return p < QUEUE_CELLS ? get_u16(queue, 2 * p) : std::uint16_t{0};
  };
  for (std::uint32_t p = 0; p < QUEUE_CELLS;) {
    UnitEvent event{cell(p), cell(p + 1), {}};
    if (event.code == 0) break;
    if (event.code == 14 && p + 3 < QUEUE_CELLS) {
      const std::uint32_t address = cell(p + 2) | (std::uint32_t{cell(p + 3)} << 16);
      copy_dll_text(pointer_from<const char16_t>(address), event.text);
      p += 4;
    } else {
      p += 2;
      // Doors, lights and texture changes belong to the cars of the reading unit's train.
      if (unit.train)
        for (UnitRecord* target : unit.train->units) act_on(*target, unit, event.code, event.argument);
    }
    out.events.push_back(std::move(event));
  }
  std::memset(queue, 0, 2 * QUEUE_CELLS);
}

void DllSession::read_outputs(OutputsRecord& outputs) {
  outputs.units.assign(impl_->units.size(), UnitOutput{});
  for (std::size_t i = 0; i < impl_->units.size(); ++i) read_unit_output(*impl_->units[i], outputs.units[i]);
}

}  // namespace tarvelo::dllhost
