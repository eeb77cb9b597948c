#pragma once
// The fields of the train bodies, each listed once for the Writer and the Reader alike. The
// snapshot reader takes them with its BufferReader, whose records view the snapshot's buffers.

#include <cstring>

#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

namespace detail {

// A train_car package holds at least its header, traction, an empty reference, id, flags and
// four f32.
inline constexpr std::size_t kMinCarPackage = 6 + 2 + 4 + 4 + 4 + 16;
inline constexpr std::size_t kCarPosPackage = 6 + 8 + 4 + 4;

template <class T>
[[gnu::always_inline]] inline T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace detail

template <class Io, Is<TrainCar> Car>
[[gnu::always_inline]] inline void transfer(Io& io, Car& car) {
  io.u16(car.traction);
  io.text32(car.reference);
  io.block([&](auto& f) {
    f.u32(car.id);
    f.u32(car.flags);
    f.f32(car.mass);
    f.f32(car.width);
    f.f32(car.length);
    f.f32(car.height);
  });
  // Values of newer peers, taken as far as the body holds them; whatever follows is kept raw.
  io.tail_f32(car.hand_brake);
  io.tail_f32(car.value_e);
  io.rest(car.rest);
}

// A train_add body: the cars nested in train_cars, each in its train_car package.
template <class Io, Is<TrainRecord> Train>
[[gnu::always_inline]] inline void transfer(Io& io, Train& train) {
  io.block([&](auto& f) {
    f.u32(train.id);
    f.u16(train.kind);
    f.u16(train.train_class);
    f.f32(train.top_speed);
    f.u8(train.state);
    f.u32(train.value_b);
  });
  io.nested(tag::kTrainCars, [&](auto& cars) {
    cars.list(train.cars, kAnyCount, detail::kMinCarPackage, [](auto& list, auto& car) {
      list.nested(tag::kTrainCar, [&](auto& body) { transfer(body, car); });
    });
  });
  io.block([&](auto& f) {
    f.f32(train.value_c);
    f.f32(train.value_d);
  });
}

// A train_pos body after its train id. Positions go out and come in many times a second: each
// car_pos package is one run of fixed fields, its header two expected values.
template <class Io, Is<TrainPosition> Position>
[[gnu::always_inline]] inline void transfer(Io& io, Position& p) {
  io.block([&](auto& f) {
    f.f32(p.speed);
    f.f32(p.motion);
    f.u32(p.node);
    f.f32(p.offset);
    f.u8(p.direction);
  });
  io.fixed_list(p.cars, kAnyCount, [](auto& f, auto& car) {
    f.expect_u16(tag::kCarPos);
    f.expect_u32(detail::kCarPosPackage);
    f.f64(car.distance);
    f.f32(car.speed);
    f.f32(car.motion);
  });
}

template <class Io, class Id, Is<TrainPosition> Position>
[[gnu::always_inline]] inline void transfer_train_pos(Io& io, Id& train, Position& position) {
  io.u32(train);
  transfer(io, position);
}

template <class Io, Is<TrainPositionMessage> Message>
[[gnu::always_inline]] inline void transfer(Io& io, Message& m) {
  transfer_train_pos(io, m.train, m.position);
}

template <class Io, Is<TrainAssignment> Assignment>
[[gnu::always_inline]] inline void transfer(Io& io, Assignment& a) {
  io.block([&](auto& f) {
    f.boolean(a.yours);
    f.u32(a.number);
    f.u16(a.train_class);
    f.u16(a.kind);
  });
}

template <class Io, Is<TrainNames> Names>
[[gnu::always_inline]] inline void transfer(Io& io, Names& names) {
  io.text32(names.name);
  io.text32(names.notes);
}

template <class Io, Is<TrainBrakes> Brakes>
[[gnu::always_inline]] inline void transfer(Io& io, Brakes& b) {
  io.block([&](auto& f) {
    f.f32(b.brake_pipe);
    f.f32(b.main_reservoir);
    f.f32(b.auxiliary_reservoir);
    f.f32(b.brake_cylinders);
  });
}

template <class Io, Is<RouteLeft> Route>
[[gnu::always_inline]] inline void transfer(Io& io, Route& route) {
  io.f32(route.metres);
  io.u8(route.flags);
}

// The bodies of one train's id and one record about that train, by the member that holds it.
template <class Message>
constexpr auto kTrainRecord = nullptr;
template <>
inline constexpr auto kTrainRecord<TrainAssign> = &TrainAssign::assignment;
template <>
inline constexpr auto kTrainRecord<TrainNamesMessage> = &TrainNamesMessage::names;
template <>
inline constexpr auto kTrainRecord<TrainBrakesMessage> = &TrainBrakesMessage::brakes;
template <>
inline constexpr auto kTrainRecord<RouteLeftMessage> = &RouteLeftMessage::route;

template <class Io, class Message>
requires(kTrainRecord<std::remove_const_t<Message>> != nullptr)
    [[gnu::always_inline]] inline void transfer(Io& io, Message& m) {
  io.u32(m.train);
  transfer(io, m.*kTrainRecord<std::remove_const_t<Message>>);
}

}  // namespace tarvelo::net
