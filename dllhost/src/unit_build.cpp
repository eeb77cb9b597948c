// Building a unit's mirrored objects from its settings, when the consist is loaded or changed.

#include <algorithm>
#include <cmath>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

constexpr float ONE = 1.0f;

float f32_bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

template <class T>
T item_or(const std::vector<T>& list, std::size_t i, T fallback) {
  return i < list.size() ? list[i] : fallback;
}

void build_sms(SmsObject& sms, const NamedBlock* block) {
  put_ptr(sms.bytes, 0, block);
  put_u32(sms.bytes, 4, 3);
}

// Objects placed by the id of their records: enough for the block number and the largest id.
template <class Record>
std::uint32_t id_count(DllSession& session, const UnitRecord& unit, const char* what, std::uint32_t block,
                       const std::vector<Record>& records) {
  std::uint64_t count = std::min(block, MOST_BLOCK_NUMBER);
  for (const Record& r : records) count = std::max<std::uint64_t>(count, std::uint64_t{r.id} + 1);
  return capped_count(session, unit, what, count);
}

struct Vec3 {
  float x, y, z;
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator*(float k) const { return {x * k, y * k, z * k}; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

void put_vec(std::uint8_t* o, std::size_t at, Vec3 v) {
  put_f32(o, at, v.x);
  put_f32(o, at + 4, v.y);
  put_f32(o, at + 8, v.z);
}

void build_screen_geometry(std::uint8_t* screen, const std::array<float, 9>& c) {
  const Vec3 a{-c[0], c[1], c[2]}, b{-c[3], c[4], c[5]}, d{-c[6], c[7], c[8]};
  const Vec3 m = (a + d) * 0.5f;
  put_vec(screen, 0, m);
  put_f32(screen, 12, (a - m).length());
  const float width = (a - b).length();
  const float height = (b - d).length();
  if (width > 0 && height > 0) {
    const Vec3 u = (a - b) * (1.0f / width);
    const Vec3 v = (b - d) * (1.0f / height);
    Vec3 n = cross(u, v);
    if (const float l = n.length(); l > 0) n = n * (1.0f / l);
    put_vec(screen, 16, n);
    put_vec(screen, 40, v);
  }
  put_vec(screen, 28, a);
  put_f32(screen, 52, width);
  put_f32(screen, 56, height);
}

}  // namespace

std::uint32_t capped_count(DllSession& session, const UnitRecord& unit, const char* what,
                           std::uint64_t count) {
  if (count <= MOST_OBJECTS) return static_cast<std::uint32_t>(count);
  session.append_text(u"car " + decimal(unit.unit_index) + u": " + ascii(what) + u" " +
                      decimal(static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX))) +
                      u" cut to " + decimal(MOST_OBJECTS));
  return MOST_OBJECTS;
}

void DllSession::build_unit_objects(UnitRecord& unit) {
  impl_->empty_name_cache();
  const UnitSettings& s = unit.settings;
  UnitObjects& o = unit.objects;
  std::uint8_t* loco = unit.loco;
  loco[12] = s.engine_kind;
  put_u32(loco, 16, s.car_uid);
  put_f32(loco, 24, ONE);
  put_f32(loco, 36, s.mass);
  put_ptr(loco, 148, unit.object);
  put_ptr(loco, 312, unit.user_block);
  put_f32(loco, 60, -1.0f);

  o.lights.make(capped_count(*this, unit, "lights", s.light_count), LIGHT_SIZE);
  for (std::uint32_t i = 0; i < o.lights.size(); ++i) {
    std::uint8_t* light = o.lights.at(i);
    put_ptr(light, 152, loco);
    if (i >= s.lights.size()) continue;
    const trainplugin::LightSettings& l = s.lights[i];
    put_u32(light, 4, l.type);
    put_u32(light, 8, l.colour);
    put_vec(light, 12, {-l.position[0], l.position[1], l.position[2]});
    put_f32(light, 88, l.radius);
    put_f32(light, 96, l.fade_in);
    put_f32(light, 100, l.fade_out);
    put_f32(light, 148, l.spot_exponent);
  }
  put_ptr(loco, 364, o.lights.data());

  o.car_doors.make(capped_count(*this, unit, "doors", s.exterior_door_count), DOOR_SIZE);
  o.door_timers.assign(o.car_doors.size(), 0.0f);
  for (std::uint32_t i = 0; i < o.car_doors.size(); ++i) {
    std::uint8_t* door = o.car_doors.at(i);
    put_ptr(door, 0, loco);
    put_u32(door, 56, item_or(s.exterior_door_ids, i, 0u));
    put_f32(door, 100, i < s.exterior_door_times.size() ? f32_bits(s.exterior_door_times[i]) : ONE);
  }
  put_u16(loco, 316, static_cast<std::uint16_t>(o.car_doors.size()));
  put_ptr(loco, 328, o.car_doors.data());

  o.animations.make(capped_count(*this, unit, "animations", s.exterior_animations.size()), ANIMATION_SIZE);
  for (std::uint32_t i = 0; i < o.animations.size(); ++i)
    put_ptr(o.animations.at(i), 0, pool_text(s.exterior_animations[i]));
  put_u16(loco, 320, static_cast<std::uint16_t>(o.animations.size()));
  put_ptr(loco, 360, o.animations.data());

  build_sms(o.sms, impl_->named_block(s.exterior_sound));
  put_ptr(loco, 376, &o.sms);
  if (!unit.is_locomotive()) return;

  put_u32(loco, 392, capped_count(*this, unit, "engines", s.engine_count));
  put_u32(loco, 400, s.axle_count);
  put_u32(loco, 424, s.library_number);
  put_u32(loco, 428, capped_count(*this, unit, "stack cells", s.variable_stack));
  if (s.engine_kind == KIND_DIESEL) {
    o.diesel_parts.make(DIESEL_PARTS, DIESELPART_SIZE);
    put_f32(loco, 504, 5000.0f);
  }
  if (s.cab.parsed) {
    const CabSettings& cab = s.cab;
    std::uint8_t* cabin = unit.cabin;
    put_ptr(cabin, 12, loco);

    o.switches.make(id_count(*this, unit, "controls", cab.switches_number, cab.switches), SWITCH_SIZE);
    o.moved.assign(o.switches.size(), 0);
    o.stops.assign(o.switches.size(), {});
    for (std::uint32_t i = 0; i < o.switches.size(); ++i) {
      put_ptr(o.switches.at(i), 0, loco);
      put_u16(o.switches.at(i), 34, 0xFFFF);
    }
    for (const CabSwitch& r : cab.switches) {
      if (r.id >= o.switches.size()) continue;
      std::uint8_t* sw = o.switches.at(r.id);
      const bool from_one = (r.flags & 0x2) != 0;
      const std::uint32_t start = from_one ? 0 : r.initial_state;
      put_ptr(sw, 8, pool_text(r.name));
      put_u16(sw, 34, static_cast<std::uint16_t>(r.parent));
      put_u32(sw, 44, start);
      put_u32(sw, 48, start);
      put_u32(sw, 52, r.state_count + (from_one ? 1 : 0));
      put_u32(sw, 56, r.initial_state);
      put_u32(sw, 64, r.fixed_state);
      put_u32(sw, 68, r.flags);
      for (int k = 0; k < 2; ++k) {
        sw[72 + 2 * k] = r.keys[k].key;
        sw[73 + 2 * k] = r.keys[k].modifiers;
      }
      put_f32(sw, 76, r.animation_time);
      put_f32(sw, 84, static_cast<float>(start));
      put_f32(sw, 88, r.first_precision);
      put_f32(sw, 92, r.second_precision);
      auto& groups = o.stops[r.id];
      groups.clear();
      for (const auto& list : r.shortcut_states) {
        auto& group = groups.emplace_back();
        for (std::uint32_t bits : list) group.push_back(f32_bits(bits));
      }
    }

    o.displays.make(id_count(*this, unit, "displays", cab.displays_number, cab.displays), DISPLAY_SIZE);
    for (std::uint32_t i = 0; i < o.displays.size(); ++i) put_ptr(o.displays.at(i), 0, loco);
    for (const CabDisplay& r : cab.displays) {
      if (r.id >= o.displays.size()) continue;
      std::uint8_t* d = o.displays.at(r.id);
      put_ptr(d, 8, pool_text(r.name));
      put_u32(d, 44, r.initial_state);
      for (int k = 0; k < 4; ++k) put_f32(d, 52 + 4 * k, r.values_range[k]);
      put_f32(d, 68, r.granularity);
      put_u32(d, 88, r.flags);
      put_i32(d, 92, -1);
      put_u32(d, 96, r.reserved);
    }
    build_screens(unit);

    o.interior_lights.make(capped_count(*this, unit, "interior lights", cab.light_source_count),
                           INTLIGHT_SIZE);
    for (std::uint32_t i = 0; i < o.interior_lights.size(); ++i)
      put_u32(o.interior_lights.at(i), 84, item_or(cab.light_source_ids, i, 0u));
    o.texture_changes.make(capped_count(*this, unit, "texture changes", cab.texture_change_count),
                           TEXCHANGE_SIZE);
    for (std::uint32_t i = 0; i < o.texture_changes.size(); ++i) {
      put_u32(o.texture_changes.at(i), 0, item_or(cab.texture_change_ids, i, 0u));
      put_u32(o.texture_changes.at(i), 4, item_or(cab.texture_change_values, i, 0u));
    }
    o.cab_doors.make(capped_count(*this, unit, "cab doors", cab.interior_door_count), DOOR_SIZE);
    for (std::uint32_t i = 0; i < o.cab_doors.size(); ++i) {
      std::uint8_t* door = o.cab_doors.at(i);
      put_ptr(door, 0, loco);
      if (i < cab.interior_doors.size()) put_ptr(door, 8, pool_text(cab.interior_doors[i]));
      put_u32(door, 56, item_or(cab.interior_door_ids, i, 0u));
    }
    o.cab_animations.make(capped_count(*this, unit, "cab animations", cab.animations.size()), ANIMATION_SIZE);
    for (std::uint32_t i = 0; i < o.cab_animations.size(); ++i)
      put_ptr(o.cab_animations.at(i), 0, pool_text(cab.animations[i]));

    put_u32(cabin, 24, o.switches.size());
    put_u32(cabin, 28, o.displays.size());
    put_u32(cabin, 32, o.cab_animations.size());
    put_u32(cabin, 44, cab.signal_light_count);
    put_u32(cabin, 48, cab.signal_aspect_count);
    put_u32(cabin, 52, cab.signalisation_scripted ? 1 : 0);
    put_u32(cabin, 76, o.cab_doors.size());
    put_u32(cabin, 88, o.texture_changes.size());
    put_u32(cabin, 92, o.interior_lights.size());
    put_f32(cabin, 108, -1.0f);
    put_f32(cabin, 132, -1.0f);
    put_ptr(cabin, 144, o.switches.data());
    put_ptr(cabin, 152, o.displays.data());
    put_ptr(cabin, 156, o.cab_animations.data());
    put_ptr(cabin, 172, o.cab_doors.data());
    put_ptr(cabin, 188, o.texture_changes.data());
    put_ptr(cabin, 192, o.interior_lights.data());
    put_ptr(loco, 420, cabin);
  }
  build_sms(o.cab_sms, impl_->named_block(s.cab_sound));
}

void DllSession::build_screens(UnitRecord& unit) {
  UnitObjects& o = unit.objects;
  const std::vector<CabDisplay>& records = unit.settings.cab.displays;
  o.screens.clear();
  for (const CabDisplay& r : records) {
    if (!r.has_corners || (r.flags & 0x800) == 0 || r.id >= o.displays.size()) continue;
    auto entry = std::make_unique<ScreenEntry>();
    entry->display = r.id;
    build_screen_geometry(entry->screen, r.corners);
    entry->elements.make(capped_count(*this, unit, "screen elements", r.controls.size()), CLSSUB_SIZE);
    entry->texts.resize(entry->elements.size());
    for (std::uint32_t i = 0; i < entry->elements.size(); ++i) {
      const ScreenControl& e = r.controls[i];
      std::uint8_t* c = entry->elements.at(i);
      put_u32(c, 0, i);
      put_u32(c, 4, e.kind);
      put_u32(c, 8, e.blend_mode);
      put_ptr(c, 12, unit.loco);
      put_u32(c, 16, e.flags);
      std::memcpy(c + 28, &e.area, 32);
      std::memcpy(c + 76, &e.kind_value_68, 32);
      put_f32(c, 120, e.animation_time);
      put_f32(c, 136, std::min(e.range_low, 0.0f));
      put_f32(c, 144, e.sub_fade[0]);
      put_f32(c, 148, e.sub_fade[1]);
      put_i32(c, 164, e.initial_state);
      put_u32(c, 168, e.sub_colour);
      put_u32(c, 172, e.texture_count);
      put_u32(c, 176, e.frame_count);
      entry->texts[i].assign(capped_count(*this, unit, "label units", e.label_length), 0);
    }
    o.screens.push_back(std::move(entry));
  }
  for (const auto& entry : o.screens) {
    ObjectArray& elements = entry->elements;
    put_u32(entry->screen, 60, elements.size());
    put_ptr(entry->screen, 64, elements.data());
    for (std::uint32_t i = 0; i < elements.size(); ++i) {
      std::uint8_t* c = elements.at(i);
      put_ptr(c, 24, entry->texts[i].empty() ? nullptr : entry->texts[i].data());
      put_ptr(c, 192, elements.data());
      put_u32(c, 200, elements.size());
    }
    for (const CabDisplay& r : records) {
      if (r.id != entry->display) continue;
      for (std::uint32_t i = 0; i < r.controls.size() && i < elements.size(); ++i) {
        const std::int32_t parent = r.controls[i].parent;
        const bool valid = parent >= 0 && static_cast<std::uint32_t>(parent) < elements.size();
        put_u32(elements.at(i), 196, valid ? static_cast<std::uint32_t>(parent) + 1 : 0);
      }
      if (r.reference_screen >= 0)
        for (const auto& other : o.screens)
          if (other->display == static_cast<std::uint32_t>(r.reference_screen))
            put_ptr(entry->screen, 68, other->screen);
    }
    put_ptr(o.displays.at(entry->display), 68, entry->screen);
  }
}

}  // namespace tarvelo::dllhost
