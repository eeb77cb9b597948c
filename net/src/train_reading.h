#pragma once
// The readers of train_add and train_pos bodies, shared by the decoders, whose records own what
// they read, and the snapshot reader, whose records view the snapshot's buffers. The storage
// gives each car list, position list and text its place.

#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::net::detail {

// A train_car package holds at least its header, traction, an empty reference, id, flags and
// four f32.
inline constexpr std::size_t kMinCarPackage = 6 + 2 + 4 + 4 + 4 + 16;
inline constexpr std::size_t kCarPosPackage = 6 + 8 + 4 + 4;

// Records that own what they read; lists already there keep their buffers.
struct OwnStorage {
  static TrainCar* cars(PooledList<TrainCar>& list, std::uint32_t count) {
    list.resize(count);
    return list.data();
  }
  static void make(TrainCar*) {}
  static CarPosition* positions(PooledList<CarPosition>& list, std::uint32_t count) {
    list.resize(count);
    return list.data();
  }
  // `readable` bytes from `units` on lie within the body.
  static void text(PooledText& text, const std::uint8_t* units, std::uint32_t count, std::size_t) {
    text.assign_units(units, count);
  }
};

template <class T>
[[gnu::always_inline]] inline T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A car's whole body, on a plain pointer with one length check per block of fields: through a
// reader, each field would check its state and the bounds again. False when the body is cut short;
// the fields before the break are set.
template <class Storage>
[[gnu::always_inline]] inline bool read_car_body(ByteView body, TrainCar& car, Storage& storage) {
  const std::uint8_t* at = body.data();
  std::size_t left = body.size();
  if (left < 6) return false;  // traction and the reference's unit count
  car.traction = load<std::uint16_t>(at);
  const std::uint32_t units = load<std::uint32_t>(at + 2);
  at += 6;
  left -= 6;
  if (units == 0) {
    car.reference.clear();
  } else {
    // The units and a terminator whose value is not checked.
    const std::size_t text = 2 * std::size_t(units) + 2;
    if (left < text) return false;
    storage.text(car.reference, at, units, left);
    at += text;
    left -= text;
  }
  if (left < 24) return false;
  car.id = load<std::uint32_t>(at);
  car.flags = load<std::uint32_t>(at + 4);
  car.mass = load<float>(at + 8);
  car.width = load<float>(at + 12);
  car.length = load<float>(at + 16);
  car.height = load<float>(at + 20);
  at += 24;
  left -= 24;
  car.hand_brake.reset();
  car.value_e.reset();
  if (left >= 4) {
    car.hand_brake = load<float>(at);
    at += 4;
    left -= 4;
  }
  if (left >= 4) {
    car.value_e = load<float>(at);
    at += 4;
    left -= 4;
  }
  if (left == 0)
    car.rest.clear();  // the common case, without a call into the vector
  else
    car.rest.assign(at, at + left);
  return true;
}

// The rest of the reader is the car's body.
template <class Storage>
[[gnu::always_inline]] inline void read_car(Reader& r, TrainCar& car, Storage& storage) {
  if (!r.ok()) return;
  if (!read_car_body(r.rest(), car, storage)) r.fail();
}

template <class Storage>
[[gnu::always_inline]] inline void read_record(Reader& r, TrainRecord& train, Storage& storage) {
  const std::uint8_t* f = r.bytes(17).data();
  if (!r.ok()) return;
  train.id = load<std::uint32_t>(f);
  train.kind = load<std::uint16_t>(f + 4);
  train.train_class = load<std::uint16_t>(f + 6);
  train.top_speed = load<float>(f + 8);
  train.state = f[12];
  train.value_b = load<std::uint32_t>(f + 13);
  Reader cars(nested_body(r, tag::kTrainCars));
  if (!r.ok()) return;
  const std::uint32_t count = cars.u32();
  if (!cars.can_hold(count, kMinCarPackage)) return r.fail();
  TrainCar* list = storage.cars(train.cars, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* h = cars.bytes(6).data();
    if (!cars.ok()) return r.fail();
    const std::uint32_t total = load<std::uint32_t>(h + 2);
    if (load<std::uint16_t>(h) != tag::kTrainCar || total < 6) return r.fail();
    const ByteView body = cars.bytes(total - 6);
    if (!cars.ok()) return r.fail();
    storage.make(list + i);
    if (!read_car_body(body, list[i], storage)) return r.fail();
  }
  if (!cars.finished()) return r.fail();
  const std::uint8_t* tail = r.bytes(8).data();
  if (!r.ok()) return;
  train.value_c = load<float>(tail);
  train.value_d = load<float>(tail + 4);
}

template <class Storage>
[[gnu::always_inline]] inline void read_position(Reader& r, TrainPosition& p, Storage& storage) {
  const std::uint8_t* f = r.bytes(21).data();
  if (!r.ok()) {
    p.cars.clear();
    return;
  }
  p.speed = load<float>(f);
  p.motion = load<float>(f + 4);
  p.node = load<std::uint32_t>(f + 8);
  p.offset = load<float>(f + 12);
  p.direction = f[16];
  const std::uint32_t count = load<std::uint32_t>(f + 17);
  if (!r.can_hold(count, kCarPosPackage)) {
    p.cars.clear();
    return;
  }
  // The whole list is there, so each entry needs only its header checked.
  const std::uint8_t* c = r.bytes(kCarPosPackage * std::size_t(count)).data();
  CarPosition* list = storage.positions(p.cars, count);
  for (std::uint32_t i = 0; i < count; ++i, c += kCarPosPackage) {
    if (load<std::uint16_t>(c) != tag::kCarPos || load<std::uint32_t>(c + 2) != kCarPosPackage)
      return r.fail();
    CarPosition& entry = list[i];
    entry.distance = load<double>(c + 6);
    entry.speed = load<float>(c + 14);
    entry.motion = load<float>(c + 18);
  }
}

}  // namespace tarvelo::net::detail
