#pragma once
// Wire form of the requests and of the hello and load replies.

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/requests.h"
#include "tarvelo/dllhost/unit_settings_codec.h"

namespace tarvelo::dllhost {

inline void write_hello_reply(Writer& w, std::uint32_t process_id) {
  w.u32(PROTOCOL_VERSION);
  for (std::uint32_t size : HELLO_SIZES) w.u32(size);
  w.u32(process_id);
}

// The first seven values only; a shorter reply sets the flag.
inline void read_hello_reply(Reader& r, HelloReply& hello) {
  hello.version = r.u32();
  for (std::uint32_t& size : hello.sizes) size = r.u32();
}

inline void write_load_request(Writer& w, const LoadRequest& q) {
  w.wstr(q.dll_folder);
  w.u8(q.train_kind);
  w.list(q.units, write_unit_settings);
  w.list(q.named_blocks, write_named_block);
}

inline void read_load_request(Reader& r, LoadRequest& q) {
  q.dll_folder = r.wstr();
  q.train_kind = r.u8();
  r.list(q.units, caps::units, read_unit_settings);
  r.list(q.named_blocks, caps::named_blocks, read_named_block);
}

inline void write_load_reply(Writer& w, const std::vector<LoadedDll>& dlls) {
  w.list(dlls, [](Writer& w, const LoadedDll& d) {
    w.wstr(d.name);
    w.i32(d.status);
    w.raw(d.info);
  });
}

inline void read_load_reply(Reader& r, std::vector<LoadedDll>& dlls) {
  r.list(dlls, caps::loaded_dlls, [](Reader& r, LoadedDll& d) {
    d.name = r.wstr();
    d.status = r.i32();
    r.raw(d.info);
  });
}

inline void write_enter_request(Writer& w, const EnterRequest& q) {
  w.u32(q.unit);
  w.boolean(q.flag);
  w.rawlist(q.cars);
  w.i32(q.value);
}

inline void read_enter_request(Reader& r, EnterRequest& q) {
  q.unit = r.u32();
  q.flag = r.boolean();
  r.rawlist(q.cars, caps::units);
  q.value = r.i32();
}

inline void write_signal_unit(Writer& w, const SignalUnit& s) {
  w.u32(s.index);
  w.u16(s.tile_x);
  w.u16(s.tile_z);
  w.f32(s.x);
  w.f32(s.y);
  w.f32(s.z);
  w.wstr(s.name);
}

inline void read_signal_unit(Reader& r, SignalUnit& s) {
  s.index = r.u32();
  s.tile_x = r.u16();
  s.tile_z = r.u16();
  s.x = r.f32();
  s.y = r.f32();
  s.z = r.f32();
  s.name = r.wstr();
}

inline void write_track_item(Writer& w, const TrackItem& t) {
  w.u32(t.id);
  w.u32(t.kind);
  w.f32(t.s_data_number);
  w.u32(t.s_data_integer);
  w.f32(t.p_x);
  w.f32(t.p_z);
  w.u16(t.p_tile_x);
  w.u16(t.p_tile_z);
  w.f32(t.r_x);
  w.f32(t.r_y);
  w.f32(t.r_z);
  w.u16(t.r_tile_x);
  w.u16(t.r_tile_z);
  w.raw(t.kind_values);
  w.wstr(t.name);
  w.wstr(t.station);
}

inline void read_track_item(Reader& r, TrackItem& t) {
  t.id = r.u32();
  t.kind = r.u32();
  t.s_data_number = r.f32();
  t.s_data_integer = r.u32();
  t.p_x = r.f32();
  t.p_z = r.f32();
  t.p_tile_x = r.u16();
  t.p_tile_z = r.u16();
  t.r_x = r.f32();
  t.r_y = r.f32();
  t.r_z = r.f32();
  t.r_tile_x = r.u16();
  t.r_tile_z = r.u16();
  r.raw(t.kind_values);
  t.name = r.wstr();
  t.station = r.wstr();
}

inline void write_frame_request(Writer& w, const FrameState& f) {
  w.f64(f.time_of_day);
  w.f32(f.step);
  w.f32(f.world_value);
  w.u8(f.night);
  w.u8(f.direction);
  w.rawlist(f.cars);
  w.raw(f.speed_limits);
  for (const auto& list : f.signals) w.rawlist(list);
  w.f32(f.next_limit);
  w.f32(f.next_limit_distance);
  w.list(f.signal_units, write_signal_unit);
  w.rawlist(f.block_updates);
  w.list(f.track_items, write_track_item);
  w.rawlist(f.items_ahead);
  w.f32(f.look_ahead);
  w.i32(f.control_holder);
}

inline void read_frame_request(Reader& r, FrameState& f) {
  f.time_of_day = r.f64();
  f.step = r.f32();
  f.world_value = r.f32();
  f.night = r.u8();
  f.direction = r.u8();
  r.rawlist(f.cars, caps::units);
  r.raw(f.speed_limits);
  for (auto& list : f.signals) r.rawlist(list, caps::signals);
  f.next_limit = r.f32();
  f.next_limit_distance = r.f32();
  r.list(f.signal_units, caps::signal_units, read_signal_unit);
  r.rawlist(f.block_updates, caps::block_updates);
  r.list(f.track_items, caps::track_items, read_track_item);
  r.rawlist(f.items_ahead, caps::items_ahead);
  f.look_ahead = r.f32();
  f.control_holder = r.i32();
}

inline void write_layout_request(Writer& w, const LayoutRequest& q) {
  w.list(q.named_blocks, write_named_block);
  w.list(q.trains, [](Writer& w, const TrainLayout& t) {
    w.u8(t.kind);
    w.list(t.units, [](Writer& w, const LayoutUnit& u) {
      w.i32(u.source);
      write_unit_settings(w, u.settings);
    });
  });
  w.boolean(q.moving);
  w.rawlist(q.cars);
}

inline void read_layout_request(Reader& r, LayoutRequest& q) {
  r.list(q.named_blocks, caps::named_blocks, read_named_block);
  r.list(q.trains, caps::trains, [](Reader& r, TrainLayout& t) {
    t.kind = r.u8();
    r.list(t.units, caps::units, [](Reader& r, LayoutUnit& u) {
      u.source = r.i32();
      read_unit_settings(r, u.settings);
    });
  });
  q.moving = r.boolean();
  r.rawlist(q.cars, caps::units);
}

// Requests 5 and 7 carry one raw record; their replies are a byte, and a byte and a record.
struct SwitchReply {
  std::uint8_t moved = 0;
  ControlRecord control{};
};

inline void write_switch_reply(Writer& w, const SwitchReply& s) {
  w.u8(s.moved);
  w.raw(s.control);
}

inline void read_switch_reply(Reader& r, SwitchReply& s) {
  s.moved = r.u8();
  r.raw(s.control);
}

}  // namespace tarvelo::dllhost
