/*
 * Converts small train messages between records and the bytes of a message body. A transfer
 * template names the fields of a record once, in wire order, and that one list serves both the
 * Writer and the Reader, so the two directions cannot drift apart. The decode functions run a body
 * through a decoding helper and return an optional, while the encode functions go through
 * encode_record or encode_fields. The derail body is laid out by hand on a Writer instead.
 */
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "train_fields.h"

namespace tarvelo::net {

template <class Io, Is<TrainRemove> Message>
void transfer(Io& io, Message& m) {
  io.u32(m.train);
  io.boolean(m.deleted);
}

// The fields take 4 + 2 + 2 + 4 + 1 + 4 = 17 bytes. Nothing on the wire names a field, so swapping
// even two lines of equal width changes the meaning of the body for every peer.
template <class Io, Is<TrainInfo> Message>
void transfer(Io& io, Message& m) {
  io.u32(m.train);
  io.u16(m.kind);
  io.u16(m.train_class);
  io.u32(m.number);
  io.u8(m.state);
  io.u32(m.value);
}

template <class Io, Is<TrainIdChange> Message>
void transfer(Io& io, Message& m) {
  io.u32(m.old_id);
  io.u32(m.new_id);
}

template <class Io, Is<Couple> Message>
void transfer(Io& io, Message& m) {
  io.u32(m.train);
  io.u32(m.other);
  io.boolean(m.at_front);
  io.boolean(m.its_front);
}

template <class Io, Is<Uncouple> Message>
void transfer(Io& io, Message& m) {
  io.u32(m.train);
  io.u32(m.car_index);
  io.u32(m.new_train);
  io.boolean(m.front_leaves);
}

std::optional<std::uint32_t> decode_train_stands(ByteView body) {
  return decode_exact<std::uint32_t>(body, one_u32);
}
std::optional<TrainRemove> decode_train_remove(ByteView body) { return decode_exact<TrainRemove>(body); }
std::optional<TrainInfo> decode_train_info(ByteView body) { return decode_exact<TrainInfo>(body); }
std::optional<TrainAssign> decode_train_assign(ByteView body) { return decode_exact<TrainAssign>(body); }
std::optional<TrainIdChange> decode_train_id(ByteView body) { return decode_exact<TrainIdChange>(body); }
std::optional<Couple> decode_couple(ByteView body) { return decode_exact<Couple>(body); }
std::optional<Uncouple> decode_uncouple(ByteView body) { return decode_exact<Uncouple>(body); }
std::optional<RouteLeftMessage> decode_route_left(ByteView body) {
  return decode_lenient<RouteLeftMessage>(body);
}
// Reads the same record as decode_route_left but through the exact helper, so the caller chooses
// how strictly a body is judged.
std::optional<RouteLeftMessage> decode_route_left_exact(ByteView body) {
  return decode_exact<RouteLeftMessage>(body);
}
std::optional<TrainNamesMessage> decode_train_names(ByteView body) {
  return decode_exact<TrainNamesMessage>(body);
}
std::optional<TrainBrakesMessage> decode_train_brakes(ByteView body) {
  return decode_exact<TrainBrakesMessage>(body);
}

Bytes encode_u32_body(std::uint32_t value) { return encode_fields(value, one_u32); }
Bytes encode_train_stands(std::uint32_t train) { return encode_u32_body(train); }
Bytes encode_train_remove(const TrainRemove& m) { return encode_record(m); }
Bytes encode_train_info(const TrainInfo& m) { return encode_record(m); }
Bytes encode_train_assign(const TrainAssign& m) { return encode_record(m); }
Bytes encode_train_id(const TrainIdChange& m) { return encode_record(m); }
Bytes encode_couple(const Couple& m) { return encode_record(m); }
Bytes encode_uncouple(const Uncouple& m) { return encode_record(m); }
Bytes encode_route_left(const RouteLeftMessage& m) { return encode_record(m); }
Bytes encode_train_names(const TrainNamesMessage& m) { return encode_record(m); }
Bytes encode_train_brakes(const TrainBrakesMessage& m) { return encode_record(m); }

// Written only: its readers check its layout or keep it raw.
Bytes encode_derail(std::uint32_t train, const std::vector<std::uint8_t>& car_flags,
                    const std::vector<DerailedCar>& cars) {
  // The body is the train, a flag count, one byte per flag, then one package per car. The cars
  // have no count of their own: with 3 flags the first car package starts at byte 4 + 4 + 3 = 11.
  Writer w;
  w.u32(train);
  w.u32(static_cast<std::uint32_t>(car_flags.size()));
  w.bytes(view_of(car_flags));
  for (const DerailedCar& car : cars) {
    // Every car has the same size: 71 bytes of fields and a 6-byte header, so its length field
    // reads 77. The constant zeros hold places in that layout and cannot be dropped.
    w.begin_package(tag::kDerailedCar);
    w.u32(car.car_index);
    w.f32(car.heading_x);
    w.f32(0.0f);
    w.f32(car.heading_z);
    w.f32(0.0f);
    w.f32(car.x);
    w.f32(car.y);
    w.f32(car.z);
    w.f32(car.value1);
    w.f32(car.value2);
    // The products here and for the mass are formed in double and rounded to float once, at the
    // end.
    w.f32(static_cast<float>(0.7 * double(car.value2)));
    w.f32(0.0f);
    w.f32(0.0f);
    w.f32(static_cast<float>(double(car.mass) * 9.81));
    w.f32(0.0f);
    w.f32(0.0f);
    w.u8(0);
    // Both zero and negative zero give 0 here; any other value1 gives 4.
    w.u32(car.value1 != 0.0f ? 4 : 0);
    w.u8(0);
    w.u8(0);
    w.end_package();
  }
  return w.take();
}

}  // namespace tarvelo::net
