#include <array>
#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "train_reading.h"

namespace tarvelo::net {

namespace {

using detail::kCarPosPackage;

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

}  // namespace

// On a copy of the reader that the compiler can keep in registers.
void read_train_position(Reader& r, TrainPosition& position) {
  Reader in = r;
  detail::OwnStorage own;
  detail::read_position(in, position, own);
  r = in;
}

void read_train_pos(Reader& r, TrainPositionMessage& message) {
  Reader in = r;
  message.train = in.u32();
  detail::OwnStorage own;
  detail::read_position(in, message.position, own);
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
