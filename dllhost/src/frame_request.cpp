// Request 4, the per-frame exchange: the frame values, the track items, signal units and items
// ahead, the sound-trigger blocks, the car states, the DLL calls, the controls and doors, and the
// outputs.

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::size_t SIGNAL_UNIT_SIZE = 20;
constexpr std::uint32_t REPORT_EVERY = 200;

std::uint32_t track_item_size(std::uint32_t type) {
  constexpr std::uint32_t SIZES[] = {44, 128, 64, 76, 76, 52, 52, 56, 48};
  return type < std::size(SIZES) ? SIZES[type] : 44;
}

void put_bits(std::uint8_t* o, std::size_t at, float v) { put_f32(o, at, v); }

}  // namespace

void DllSession::mark_tape_unit() {
  for (const auto& unit : impl_->units)
    if (unit->is_locomotive())
      set_bits(unit->loco, LOCO_STATE, STATE_TAPE,
               impl_->frame.tape_unit >= 0 &&
                   unit->unit_index == static_cast<std::uint32_t>(impl_->frame.tape_unit));
}

void DllSession::register_track_item(const TrackItem& item) {
  auto& map = impl_->track_items;
  if (map.contains(item.id)) return;
  const std::uint32_t type = item.kind;
  auto record = std::make_unique<std::uint8_t[]>(track_item_size(type));
  std::uint8_t* r = record.get();
  const auto& kv = item.kind_values;
  put_u32(r, 0, type);
  put_u32(r, 4, item.id);
  put_bits(r, 8, item.s_data_number);
  put_u32(r, 12, item.s_data_integer);
  put_bits(r, 16, item.p_x);
  put_bits(r, 20, item.p_z);
  put_u16(r, 24, item.p_tile_x);
  put_u16(r, 26, item.p_tile_z);
  put_bits(r, 28, item.r_x);
  put_bits(r, 32, item.r_y);
  put_bits(r, 36, item.r_z);
  put_u16(r, 40, item.r_tile_x);
  put_u16(r, 42, item.r_tile_z);
  switch (type) {
    case 2:
      put_u32(r, 44, kv[0]);
      for (int k = 0; k < 4; ++k) put_u32(r, 48 + 4 * k, kv[3 + k]);
      break;
    case 3:
      put_u32(r, 44, kv[0]);
      put_u32(r, 48, kv[1]);
      put_ptr(r, 52, pool_text(item.name));
      put_ptr(r, 56, pool_text(item.station));
      put_u32(r, 60, kv[7]);
      put_u32(r, 64, kv[8]);
      break;
    case 4:
      put_u32(r, 44, kv[0]);
      put_u32(r, 48, kv[1]);
      put_ptr(r, 52, pool_text(item.name));
      break;
    case 6:
      put_u32(r, 44, kv[1]);
      put_u32(r, 48, kv[2]);
      break;
    case 7:
      put_u32(r, 44, kv[3]);
      put_u32(r, 48, kv[0]);
      break;
    default:
      break;
  }
  map.emplace(item.id, std::move(record));
}

std::size_t DllSession::track_item_count() const { return impl_->track_items.size(); }

const void* DllSession::signal_unit_object(std::uint32_t id) const {
  const auto it = impl_->signal_units.find(id);
  return it == impl_->signal_units.end() ? nullptr : it->second.get();
}

bool DllSession::run_frame(const FrameState& frame, OutputsRecord& outputs) {
  Impl& s = *impl_;
  FrameValues& f = s.frame;
  f.time_of_day = frame.time_of_day;
  f.night_flag = frame.night != 0 ? 1 : 0;
  f.direction_flag = frame.direction == 0 ? 1 : 0;
  f.world_value = frame.world_value;
  f.tape_unit = frame.control_holder;
  f.code6_value = 0;
  f.track_item_distance = 0;
  f.tape_changed = f.tape_started = 0;
  mark_tape_unit();

  for (const SignalUnit& su : frame.signal_units) {
    // Overwritten in place: the DLLs may hold its address from earlier frames.
    auto& record = s.signal_units[su.index];
    if (!record) record = std::make_unique<std::uint8_t[]>(SIGNAL_UNIT_SIZE);
    std::uint8_t* r = record.get();
    put_u16(r, 0, su.tile_x);
    put_u16(r, 2, su.tile_z);
    put_f32(r, 4, su.x);
    put_f32(r, 8, su.y);
    put_f32(r, 12, su.z);
    put_ptr(r, 16, pool_text(su.name));
  }
  for (const TrackItem& item : frame.track_items) register_track_item(item);
  s.items_ahead.clear();
  for (const ItemAhead& a : frame.items_ahead) {
    const auto it = s.track_items.find(a.item);
    if (it == s.track_items.end()) continue;
    s.items_ahead.push_back(ItemAhead{a.distance, a.value, a.kind, 0, address_of(it->second.get())});
  }
  for (const BlockUpdate& b : frame.block_updates) {
    UnitRecord* unit = s.unit_at(b.unit);
    if (unit == nullptr) continue;
    SmsObject* sms = nullptr;
    if (b.source == -1)
      sms = &unit->objects.sms;
    else if (b.source == -2 && unit->is_locomotive())
      sms = &unit->objects.cab_sms;
    else if (b.source >= 0 && static_cast<std::size_t>(b.source) < unit->objects.aux.size())
      sms = unit->objects.aux[b.source].sms.get();
    if (sms == nullptr) continue;
    std::memcpy(sms->triggers, b.on, 16);
    std::memcpy(sms->triggers + 16, b.known, 16);
    put_ptr(sms->bytes, 328, sms->triggers);
  }
  apply_car_states(frame.cars);

  bool changed = s.watched_flags.size() != s.units.size();
  s.watched_flags.resize(s.units.size());
  for (std::size_t i = 0; i < s.units.size(); ++i) {
    const std::uint32_t bits = s.units[i]->loco_u32(LOCO_FLAGS) & CONTROL_FLAGS;
    if (bits != s.watched_flags[i]) changed = true;
    s.watched_flags[i] = bits;
  }
  if (changed) check_lost_masters();
  speed_limit_alsn_pass(frame);

  for (const auto& owned : s.units) {
    UnitRecord& u = *owned;
    const std::uint8_t kind = u.train ? u.train->kind : 0;
    if (kind == 2 || kind == 4 || !u.is_locomotive() || !u.initialised || !u.usable_dll()) continue;
    run_unit(u, frame.step, frame.world_value);
  }
  animate_controls(frame.step);

  for (const auto& owned : s.units) {
    UnitObjects& o = owned->objects;
    for (std::uint32_t i = 0; i < o.car_doors.size() && i < o.door_timers.size(); ++i) {
      std::uint8_t* door = o.car_doors.at(i);
      float& timer = o.door_timers[i];
      if (get_i32(door, 44) == get_i32(door, 48)) {
        timer = 0;
        continue;
      }
      timer += frame.step;
      if (timer >= get_f32(door, 100)) {
        put_i32(door, 44, get_i32(door, 48));
        timer = 0;
      }
    }
  }

  read_outputs(outputs);
  outputs.values.code6_value = f.code6_value;
  outputs.values.track_item_distance = f.track_item_distance;
  outputs.values.tape_changed = f.tape_changed ? 1 : 0;
  outputs.values.tape_started = f.tape_started ? 1 : 0;
  outputs.values.tape_unit = f.tape_unit;
  s.name_cache.fold_hits();
  if (s.name_check && ++s.report_frames % REPORT_EVERY == 0) s.name_cache.report(*this);
  return true;
}

}  // namespace tarvelo::dllhost
