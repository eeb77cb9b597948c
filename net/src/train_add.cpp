#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "train_reading.h"

namespace tarvelo::net {

namespace {

void write_train_car(Writer& w, const TrainCar& car) {
  w.begin_package(tag::kTrainCar);
  w.u16(car.traction);
  w.text32(car.reference);
  w.u32(car.id);
  w.u32(car.flags);
  w.f32(car.mass);
  w.f32(car.width);
  w.f32(car.length);
  w.f32(car.height);
  if (car.hand_brake) w.f32(*car.hand_brake);
  if (car.value_e) w.f32(*car.value_e);
  w.bytes(view_of(car.rest));
  w.end_package();
}

}  // namespace

// On a copy of the reader that the compiler can keep in registers: through the caller's, every
// field's position would go to memory and back.
void read_train_car(Reader& r, TrainCar& car) {
  Reader in = r;
  detail::OwnStorage own;
  detail::read_car(in, car, own);
  r = in;
}

void read_train_record(Reader& r, TrainRecord& train) {
  Reader in = r;
  detail::OwnStorage own;
  detail::read_record(in, train, own);
  r = in;
}

std::optional<TrainRecord> decode_train_add(ByteView body) {
  return decode_exact<TrainRecord>(body, read_train_record);
}

void encode_train_add(Writer& w, const TrainRecord& train) {
  w.begin_package(tag::kTrainAdd);
  w.u32(train.id);
  w.u16(train.kind);
  w.u16(train.train_class);
  w.f32(train.top_speed);
  w.u8(train.state);
  w.u32(train.value_b);
  w.begin_package(tag::kTrainCars);
  w.u32(static_cast<std::uint32_t>(train.cars.size()));
  for (const TrainCar& car : train.cars) write_train_car(w, car);
  w.end_package();
  w.f32(train.value_c);
  w.f32(train.value_d);
  w.end_package();
}

Bytes encode_train_add_body(const TrainRecord& train) {
  Writer w;
  encode_train_add(w, train);
  Bytes bytes = w.take();
  bytes.erase(bytes.begin(), bytes.begin() + 6);
  return bytes;
}

}  // namespace tarvelo::net
