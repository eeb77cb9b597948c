#include <array>
#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

namespace {

constexpr std::size_t kCarPosPackage = 6 + 8 + 4 + 4;

// A whole car_pos package put together first and appended at once: positions go out many times
// a second, and every append of its own costs a bounds check.
void write_car_pos(Writer& w, const CarPosition& car) {
  std::array<std::uint8_t, kCarPosPackage> bytes;
  const std::uint16_t tag = tag::kCarPos;
  const std::uint32_t total = kCarPosPackage;
  std::memcpy(bytes.data(), &tag, 2);
  std::memcpy(bytes.data() + 2, &total, 4);
  std::memcpy(bytes.data() + 6, &car.distance, 8);
  std::memcpy(bytes.data() + 14, &car.speed, 4);
  std::memcpy(bytes.data() + 18, &car.motion, 4);
  w.bytes(bytes);
}

[[gnu::always_inline]] inline void read_position(Reader& r, TrainPosition& p) {
  p.speed = r.f32();
  p.motion = r.f32();
  p.node = r.u32();
  p.offset = r.f32();
  p.direction = r.u8();
  const std::uint32_t count = r.u32();
  if (!r.can_hold(count, kCarPosPackage)) {
    p.cars.clear();
    return;
  }
  p.cars.resize(count);  // a list read into again keeps its entries
  for (std::uint32_t i = 0; i < count; ++i) {
    const ByteView car = nested_body(r, tag::kCarPos);
    if (!r.ok() || car.size() != kCarPosPackage - 6) return r.fail();
    CarPosition& entry = p.cars[i];
    std::memcpy(&entry.distance, car.data(), 8);
    std::memcpy(&entry.speed, car.data() + 8, 4);
    std::memcpy(&entry.motion, car.data() + 12, 4);
  }
}

}  // namespace

// On a copy of the reader that the compiler can keep in registers.
void read_train_position(Reader& r, TrainPosition& position) {
  Reader in = r;
  read_position(in, position);
  r = in;
}

void read_train_pos(Reader& r, TrainPositionMessage& message) {
  Reader in = r;
  message.train = in.u32();
  read_position(in, message.position);
  r = in;
}

std::optional<TrainPositionMessage> decode_train_pos(ByteView body) {
  return decode_exact<TrainPositionMessage>(body, read_train_pos);
}

Bytes encode_train_pos(std::uint32_t train, const TrainPosition& p) {
  Writer w;
  w.reserve(25 + kCarPosPackage * p.cars.size());
  w.u32(train);
  w.f32(p.speed);
  w.f32(p.motion);
  w.u32(p.node);
  w.f32(p.offset);
  w.u8(p.direction);
  w.u32(static_cast<std::uint32_t>(p.cars.size()));
  for (const CarPosition& car : p.cars) write_car_pos(w, car);
  return w.take();
}

}  // namespace tarvelo::net
