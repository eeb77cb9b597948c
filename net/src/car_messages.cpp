#include "tarvelo/net/car_messages.h"
#include "decoding.h"
#include "tarvelo/net/message_table.h"

#include <cstring>

namespace tarvelo::net {

namespace {

// The nested stream: five u32, two f32 and an empty state list.
constexpr std::size_t kMinStreamPackage = 6 + 5 * 4 + 2 * 4 + 4;

void read_sound_values(Reader& r, SoundValueArray& values) { r.f32s(values); }

void write_sound_values(Writer& w, const SoundValueArray& values) { w.f32s(values); }

void read_sound_stream(Reader& r, SoundStream& s) {
  r.u32();
  s.state = r.u32();
  r.u32();
  r.u32();
  r.u32();
  s.value = r.f32();
  r.f32();
  const std::uint32_t m = r.u32();
  if (!r.can_hold(m, 4)) return;
  s.states.resize(m);
  for (std::uint32_t& v : s.states) v = r.u32();
}

void read_sound_state(Reader& r, CarSoundState& s) {
  s.train = r.u32();
  s.car = r.u32();
  s.kind = r.u16();
  read_sound_values(r, s.values);
  const std::uint32_t n = r.u32();
  if (!r.can_hold(n, kMinStreamPackage)) return;
  s.streams.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    Reader stream(nested_body(r, tag::kSoundStream));
    read_sound_stream(stream, s.streams.emplace_back());
    if (!r.ok() || !stream.finished()) return r.fail();
  }
}

}  // namespace

std::optional<CarLight> decode_car_light(ByteView body) {
  return decode_lenient<CarLight>(body, [](Reader& r, CarLight& l) {
    l.train = r.u32();
    l.car = r.u32();
    l.light = r.u32();
    l.on = r.boolean();
  });
}

std::optional<CarState> decode_car_state(ByteView body) {
  return decode_exact<CarState>(body, [](Reader& r, CarState& s) {
    s.train = r.u32();
    s.car = r.u32();
    s.traction = r.u8();
    s.flags = r.u32();
    s.value = r.u32();
    s.byte_value = r.u8();
    s.pantographs = r.u8();
    s.running = r.boolean();
  });
}

std::optional<SoundTrigger> decode_sound_trigger(ByteView body) {
  return decode_exact<SoundTrigger>(body, [](Reader& r, SoundTrigger& t) {
    t.train = r.u32();
    t.car = r.u32();
    t.kind = r.u16();
    r.u16();
    t.trigger = r.u32();
    r.u32();
  });
}

std::optional<SoundValues> decode_sound_values(ByteView body) {
  return decode_exact<SoundValues>(body, [](Reader& r, SoundValues& v) {
    v.train = r.u32();
    v.car = r.u32();
    v.kind = r.u16();
    read_sound_values(r, v.values);
  });
}

std::optional<CarSoundState> decode_sound_state(ByteView body) {
  return decode_exact<CarSoundState>(body, read_sound_state);
}

std::optional<StateRequest> decode_state_request(ByteView body) {
  return decode_lenient<StateRequest>(body, [](Reader& r, StateRequest& q) {
    q.kind = r.u32();
    q.train = r.u32();
  });
}

std::optional<PlayerPos> decode_player_pos(ByteView body) {
  return decode_exact<PlayerPos>(body, [](Reader& r, PlayerPos& p) {
    r.u32();
    p.train = r.u32();
    r.u32();
    p.tile_x = static_cast<std::int16_t>(r.u16());
    p.tile_z = static_cast<std::int16_t>(r.u16());
    p.x = r.f32();
    p.y = r.f32();
    p.z = r.f32();
    for (int i = 0; i < 4; ++i) r.f32();
  });
}

Bytes encode_car_light(const CarLight& l) {
  Writer w;
  w.u32(l.train);
  w.u32(l.car);
  w.u32(l.light);
  w.boolean(l.on);
  w.f32(l.value);
  w.u32(l.word);
  for (float v : l.vector) w.f32(v);
  return w.take();
}

Bytes encode_car_state(const CarState& s) {
  Writer w;
  w.u32(s.train);
  w.u32(s.car);
  w.u8(s.traction);
  w.u32(s.flags);
  w.u32(s.value);
  w.u8(s.byte_value);
  w.u8(s.pantographs);
  w.boolean(s.running);
  return w.take();
}

Bytes encode_sound_trigger(std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                           std::uint32_t trigger) {
  Writer w;
  w.u32(train);
  w.u32(car);
  w.u16(kind);
  w.u16(1);
  w.u32(trigger);
  w.u32(0);
  return w.take();
}

Bytes encode_sound_values(std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                          const SoundValueArray& values) {
  Writer w(10 + 4 * values.size());
  w.u32(train);
  w.u32(car);
  w.u16(kind);
  write_sound_values(w, values);
  return w.take();
}

Bytes encode_sound_state(const CarSoundState& s) {
  Writer w;
  w.u32(s.train);
  w.u32(s.car);
  w.u16(s.kind);
  write_sound_values(w, s.values);
  w.u32(static_cast<std::uint32_t>(s.streams.size()));
  for (const SoundStream& stream : s.streams) {
    w.begin_package(tag::kSoundStream);
    w.u32(0);
    w.u32(stream.state);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.f32(stream.value);
    w.f32(1.0f);
    w.u32(static_cast<std::uint32_t>(stream.states.size()));
    for (std::uint32_t v : stream.states) w.u32(v);
    w.end_package();
  }
  return w.take();
}

Bytes encode_state_request(std::uint32_t kind, std::uint32_t train) {
  Writer w;
  w.u32(kind);
  w.u32(train);
  w.u32(0);
  w.u32(0);
  return w.take();
}

Bytes encode_player_pos(const PlayerPos& p) {
  Writer w;
  w.u32(0);
  w.u32(p.train);
  w.u32(0);
  w.u16(static_cast<std::uint16_t>(p.tile_x));
  w.u16(static_cast<std::uint16_t>(p.tile_z));
  w.f32(p.x);
  w.f32(p.y);
  w.f32(p.z);
  for (int i = 0; i < 4; ++i) w.f32(0.0f);
  return w.take();
}

}  // namespace tarvelo::net
