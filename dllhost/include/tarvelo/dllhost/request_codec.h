/*
 * Turns each request, and the hello, load and switch replies, into a flat run of fields and back.
 * A transfer template deduces both the stream type and the constness of the record, so one field
 * list writes from a const record and fills a mutable one. The order of the calls is therefore the
 * wire format, and nested records go through their own transfer function inside a list's lambda.
 * The 32-bit host and the 64-bit simulator are separate builds, so a change of order or width here
 * needs a new PROTOCOL_VERSION, which request_header_valid compares. The read and write wrappers
 * at the end pin the types for callers.
 */
#pragma once
// Wire form of the requests and of the hello and load replies. Each transfer function lists its
// record's fields once, for the Reader and the Writer alike.

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/requests.h"
#include "tarvelo/dllhost/unit_settings_codec.h"

namespace tarvelo::dllhost {

inline void write_hello_reply(Writer& w, std::uint32_t process_id) {
  // The version goes first, so a reader gets it before any value whose meaning could depend on it.
  w.u32(PROTOCOL_VERSION);
  for (std::uint32_t size : HELLO_SIZES) w.u32(size);
  // Last, after the values that read_hello_reply consumes, so that function leaves the process id
  // unread.
  w.u32(process_id);
}

// The first seven values only; a shorter reply sets the flag.
inline void read_hello_reply(Reader& r, HelloReply& hello) {
  hello.version = r.u32();
  for (std::uint32_t& size : hello.sizes) size = r.u32();
}

// The template parameter `Request` hides the enum of request codes of the same name within this
// function.
template <class Io, class Request>
void transfer_load_request(Io& io, Request& q) {
  io.wstr(q.dll_folder);
  io.u8(q.train_kind);
  io.list(q.units, caps::units, [](auto& item, auto& u) { transfer_unit_settings(item, u); });
  io.list(q.named_blocks, caps::named_blocks, [](auto& item, auto& b) { transfer_named_block(item, b); });
}

template <class Io, class Dlls>
void transfer_load_reply(Io& io, Dlls& dlls) {
  io.list(dlls, caps::loaded_dlls, [](auto& item, auto& d) {
    item.wstr(d.name);
    item.i32(d.status);
    item.raw(d.info);
  });
}

template <class Io, class Request>
void transfer_enter_request(Io& io, Request& q) {
  io.u32(q.unit);
  io.boolean(q.flag);
  io.rawlist(q.cars, caps::units);
  io.i32(q.value);
}

template <class Io, class Unit>
void transfer_signal_unit(Io& io, Unit& s) {
  io.u32(s.index);
  io.u16(s.tile_x);
  io.u16(s.tile_z);
  io.f32(s.x);
  io.f32(s.y);
  io.f32(s.z);
  io.wstr(s.name);
}

template <class Io, class Item>
void transfer_track_item(Io& io, Item& t) {
  io.u32(t.id);
  io.u32(t.kind);
  io.f32(t.s_data_number);
  io.u32(t.s_data_integer);
  io.f32(t.p_x);
  io.f32(t.p_z);
  io.u16(t.p_tile_x);
  io.u16(t.p_tile_z);
  io.f32(t.r_x);
  io.f32(t.r_y);
  io.f32(t.r_z);
  io.u16(t.r_tile_x);
  io.u16(t.r_tile_z);
  io.raw(t.kind_values);
  io.wstr(t.name);
  io.wstr(t.station);
}

template <class Io, class Frame>
void transfer_frame_request(Io& io, Frame& f) {
  io.f64(f.time_of_day);
  io.f32(f.step);
  io.f32(f.world_value);
  io.u8(f.night);
  io.u8(f.direction);
  io.rawlist(f.cars, caps::units);
  io.raw(f.speed_limits);
  // The number of lists is not written here, so both ends must hold equally many in `signals`; one
  // more on either side would shift every later field.
  for (auto& list : f.signals) io.rawlist(list, caps::signals);
  io.f32(f.next_limit);
  io.f32(f.next_limit_distance);
  io.list(f.signal_units, caps::signal_units, [](auto& item, auto& s) { transfer_signal_unit(item, s); });
  io.rawlist(f.block_updates, caps::block_updates);
  io.list(f.track_items, caps::track_items, [](auto& item, auto& t) { transfer_track_item(item, t); });
  io.rawlist(f.items_ahead, caps::items_ahead);
  io.f32(f.look_ahead);
  io.i32(f.control_holder);
}

template <class Io, class Request>
void transfer_layout_request(Io& io, Request& q) {
  io.list(q.named_blocks, caps::named_blocks, [](auto& item, auto& b) { transfer_named_block(item, b); });
  io.list(q.trains, caps::trains, [](auto& item, auto& t) {
    item.u8(t.kind);
    // The cap holds for each train by itself, so two full trains pass it with twice caps::units
    // units between them, whereas `cars` below is a single list for the whole request.
    item.list(t.units, caps::units, [](auto& inner, auto& u) {
      inner.i32(u.source);
      transfer_unit_settings(inner, u.settings);
    });
  });
  io.boolean(q.moving);
  io.rawlist(q.cars, caps::units);
}

// Requests 5 and 7 carry one raw record; their replies are a byte, and a byte and a record.
struct SwitchReply {
  std::uint8_t moved = 0;
  ControlRecord control{};
};

// Sending the members one by one keeps the three padding bytes that follow `moved` in the struct
// off the wire.
template <class Io, class Reply>
void transfer_switch_reply(Io& io, Reply& s) {
  io.u8(s.moved);
  io.raw(s.control);
}

inline void write_load_request(Writer& w, const LoadRequest& q) { transfer_load_request(w, q); }
inline void read_load_request(Reader& r, LoadRequest& q) { transfer_load_request(r, q); }
inline void write_load_reply(Writer& w, const std::vector<LoadedDll>& d) { transfer_load_reply(w, d); }
inline void read_load_reply(Reader& r, std::vector<LoadedDll>& d) { transfer_load_reply(r, d); }
inline void write_enter_request(Writer& w, const EnterRequest& q) { transfer_enter_request(w, q); }
inline void read_enter_request(Reader& r, EnterRequest& q) { transfer_enter_request(r, q); }
inline void write_frame_request(Writer& w, const FrameState& f) { transfer_frame_request(w, f); }
inline void read_frame_request(Reader& r, FrameState& f) { transfer_frame_request(r, f); }
inline void write_layout_request(Writer& w, const LayoutRequest& q) { transfer_layout_request(w, q); }
inline void read_layout_request(Reader& r, LayoutRequest& q) { transfer_layout_request(r, q); }
inline void write_switch_reply(Writer& w, const SwitchReply& s) { transfer_switch_reply(w, s); }
inline void read_switch_reply(Reader& r, SwitchReply& s) { transfer_switch_reply(r, s); }

}  // namespace tarvelo::dllhost
