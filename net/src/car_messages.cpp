/*
 * Turns bodies about single cars, their sounds, state requests and player positions into records
 * and back. Each layout is listed once, in a transfer function that runs on a reader or a writer,
 * so the order of its calls is the order on the wire and changing it changes both directions.
 * Light and state requests split off the leading fields, because their decoders read those alone.
 */
#include "tarvelo/net/car_messages.h"
#include "decoding.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::net {

namespace {

// The nested stream: five u32, two f32 and an empty state list.
constexpr std::size_t kMinStreamPackage = 6 + 5 * 4 + 2 * 4 + 4;

// What receivers read of a car_light and a state_request: their lenient decoders stop there.
template <class Io, class Light>
void transfer_light_read(Io& io, Light& l) {
  // Thirteen bytes in all: three u32 and the one-byte switch.
  io.u32(l.train);
  io.u32(l.car);
  io.u32(l.light);
  io.boolean(l.on);
}

template <class Io, class Request>
void transfer_request_read(Io& io, Request& q) {
  io.u32(q.kind);
  io.u32(q.train);
}

}  // namespace

// Light may be deduced const or not, which lets one field list serve both writing and reading.
template <class Io, Is<CarLight> Light>
void transfer(Io& io, Light& l) {
  transfer_light_read(io, l);
  // Encoded but never filled by decode_car_light, even when the body carries these three fields.
  io.f32(l.value);
  io.u32(l.word);
  io.f32s(l.vector);
}

template <class Io, Is<CarState> State>
void transfer(Io& io, State& s) {
  io.u32(s.train);
  io.u32(s.car);
  io.u8(s.traction);
  // Fields are packed without padding: flags starts at byte 9, right after the single traction
  // byte.
  io.u32(s.flags);
  io.u32(s.value);
  io.u8(s.byte_value);
  io.u8(s.pantographs);
  io.boolean(s.running);
}

template <class Io, Is<SoundTrigger> Trigger>
void transfer(Io& io, Trigger& t) {
  io.u32(t.train);
  io.u32(t.car);
  io.u16(t.kind);
  // Has no member in SoundTrigger but takes its two bytes, so trigger starts at byte 12.
  io.constant_u16(1);
  io.u32(t.trigger);
  io.constant_u32(0);
}

template <class Io, Is<SoundValues> Values>
void transfer(Io& io, Values& v) {
  io.u32(v.train);
  io.u32(v.car);
  io.u16(v.kind);
  io.f32s(v.values);
}

template <class Io, Is<CarSoundState> State>
void transfer(Io& io, State& s) {
  io.u32(s.train);
  io.u32(s.car);
  io.u16(s.kind);
  io.f32s(s.values);
  // A stream takes at least 6 + 20 + 8 + 4 = 38 bytes, the floor given here for each item.
  io.list(s.streams, kAnyCount, kMinStreamPackage, [](auto& item, auto& stream) {
    item.nested(tag::kSoundStream, [&](auto& body) {
      body.constant_u32(0);
      // The only one of the five u32 that the record keeps; the others are constants that hold
      // their places.
      body.u32(stream.state);
      body.constant_u32(0);
      body.constant_u32(0);
      body.constant_u32(0);
      body.f32(stream.value);
      body.constant_f32(1.0f);
      body.list(stream.states, kAnyCount, 4, [](auto& inner, auto& v) { inner.u32(v); });
    });
  });
}

template <class Io, Is<StateRequest> Request>
void transfer(Io& io, Request& q) {
  transfer_request_read(io, q);
  // The encoder adds these two words, making 16 bytes, while the decoder needs just the first 8.
  io.constant_u32(0);
  io.constant_u32(0);
}

template <class Io, Is<PlayerPos> Pos>
void transfer(Io& io, Pos& p) {
  // The body comes to 44 bytes, in the field order of a PlayerRecord before its name, with zeros
  // where the id and the other values stand there.
  io.constant_u32(0);
  io.u32(p.train);
  io.constant_u32(0);
  io.i16(p.tile_x);
  io.i16(p.tile_z);
  io.f32(p.x);
  io.f32(p.y);
  io.f32(p.z);
  for (int i = 0; i < 4; ++i) io.constant_f32(0.0f);
}

std::optional<CarLight> decode_car_light(ByteView body) {
  return decode_lenient<CarLight>(body, [](Reader& r, CarLight& l) { transfer_light_read(r, l); });
}
std::optional<CarState> decode_car_state(ByteView body) { return decode_exact<CarState>(body); }
std::optional<SoundTrigger> decode_sound_trigger(ByteView body) { return decode_exact<SoundTrigger>(body); }
std::optional<SoundValues> decode_sound_values(ByteView body) { return decode_exact<SoundValues>(body); }
std::optional<CarSoundState> decode_sound_state(ByteView body) { return decode_exact<CarSoundState>(body); }
std::optional<StateRequest> decode_state_request(ByteView body) {
  return decode_lenient<StateRequest>(body, [](Reader& r, StateRequest& q) { transfer_request_read(r, q); });
}
std::optional<PlayerPos> decode_player_pos(ByteView body) { return decode_exact<PlayerPos>(body); }

Bytes encode_car_light(const CarLight& l) { return encode_record(l); }
Bytes encode_car_state(const CarState& s) { return encode_record(s); }

Bytes encode_sound_trigger(std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                           std::uint32_t trigger) {
  // The braces fill members by position, and train and car share a type, so a swapped pair would
  // still compile.
  return encode_record(SoundTrigger{train, car, kind, trigger});
}

Bytes encode_sound_values(std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                          const SoundValueArray& values) {
  // Train, car and kind take 4 + 4 + 2 = 10 bytes and each value four more; a field added to the
  // transfer changes this sum.
  return encode_record(SoundValues{train, car, kind, values}, 10 + 4 * values.size());
}

Bytes encode_sound_state(const CarSoundState& s) { return encode_record(s); }
Bytes encode_state_request(std::uint32_t kind, std::uint32_t train) {
  return encode_record(StateRequest{kind, train});
}
Bytes encode_player_pos(const PlayerPos& p) { return encode_record(p); }

}  // namespace tarvelo::net
