#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

namespace {

// A train_car package holds at least its header, traction, an empty reference, id, flags and
// four f32.
constexpr std::size_t kMinCarPackage = 6 + 2 + 4 + 4 + 4 + 16;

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

namespace {

[[gnu::always_inline]] inline void read_car(Reader& r, TrainCar& car) {
  car.traction = r.u16();
  r.text32(car.reference);
  // The six fixed fields checked as one.
  const ByteView fixed = r.bytes(24);
  if (!r.ok()) return;
  const std::uint8_t* f = fixed.data();
  std::memcpy(&car.id, f, 4);
  std::memcpy(&car.flags, f + 4, 4);
  std::memcpy(&car.mass, f + 8, 4);
  std::memcpy(&car.width, f + 12, 4);
  std::memcpy(&car.length, f + 16, 4);
  std::memcpy(&car.height, f + 20, 4);
  car.hand_brake.reset();
  car.value_e.reset();
  if (r.remaining() >= 4) car.hand_brake = r.f32();
  if (r.remaining() >= 4) car.value_e = r.f32();
  const ByteView rest = r.rest();
  if (rest.empty())
    car.rest.clear();  // the common case, without a call into the vector
  else
    car.rest.assign(rest.begin(), rest.end());
}

[[gnu::always_inline]] inline void read_record(Reader& r, TrainRecord& train) {
  train.id = r.u32();
  train.kind = r.u16();
  train.train_class = r.u16();
  train.top_speed = r.f32();
  train.state = r.u8();
  train.value_b = r.u32();
  Reader cars(nested_body(r, tag::kTrainCars));
  if (!r.ok()) return;
  const std::uint32_t count = cars.u32();
  if (!cars.can_hold(count, kMinCarPackage)) return r.fail();
  // Cars already there (a record read into again) keep their buffers.
  train.cars.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Reader car_reader(nested_body(cars, tag::kTrainCar));
    TrainCar& car = train.cars[i];
    read_car(car_reader, car);
    if (!cars.ok() || !car_reader.finished()) return r.fail();
  }
  if (!cars.finished()) return r.fail();
  train.value_c = r.f32();
  train.value_d = r.f32();
}

}  // namespace

// On a copy of the reader that the compiler can keep in registers: through the caller's, every
// field's position would go to memory and back.
void read_train_car(Reader& r, TrainCar& car) {
  Reader in = r;
  read_car(in, car);
  r = in;
}

void read_train_record(Reader& r, TrainRecord& train) {
  Reader in = r;
  read_record(in, train);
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
