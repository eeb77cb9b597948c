#include "decoding.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {

namespace {

void read_assignment(Reader& r, TrainAssignment& a) {
  a.yours = r.boolean();
  a.number = r.u32();
  a.train_class = r.u16();
  a.kind = r.u16();
}

void read_route_left(Reader& r, RouteLeftMessage& m) {
  m.train = r.u32();
  m.route.metres = r.f32();
  m.route.flags = r.u8();
}

}  // namespace

std::optional<std::uint32_t> decode_train_stands(ByteView body) {
  return decode_exact<std::uint32_t>(body, [](Reader& r, std::uint32_t& train) { train = r.u32(); });
}

std::optional<TrainRemove> decode_train_remove(ByteView body) {
  return decode_exact<TrainRemove>(body, [](Reader& r, TrainRemove& m) {
    m.train = r.u32();
    m.deleted = r.boolean();
  });
}

std::optional<TrainInfo> decode_train_info(ByteView body) {
  return decode_exact<TrainInfo>(body, [](Reader& r, TrainInfo& m) {
    m.train = r.u32();
    m.kind = r.u16();
    m.train_class = r.u16();
    m.number = r.u32();
    m.state = r.u8();
    m.value = r.u32();
  });
}

std::optional<TrainAssign> decode_train_assign(ByteView body) {
  return decode_exact<TrainAssign>(body, [](Reader& r, TrainAssign& m) {
    m.train = r.u32();
    read_assignment(r, m.assignment);
  });
}

std::optional<TrainIdChange> decode_train_id(ByteView body) {
  return decode_exact<TrainIdChange>(body, [](Reader& r, TrainIdChange& m) {
    m.old_id = r.u32();
    m.new_id = r.u32();
  });
}

std::optional<Couple> decode_couple(ByteView body) {
  return decode_exact<Couple>(body, [](Reader& r, Couple& m) {
    m.train = r.u32();
    m.other = r.u32();
    m.at_front = r.boolean();
    m.its_front = r.boolean();
  });
}

std::optional<Uncouple> decode_uncouple(ByteView body) {
  return decode_exact<Uncouple>(body, [](Reader& r, Uncouple& m) {
    m.train = r.u32();
    m.car_index = r.u32();
    m.new_train = r.u32();
    m.front_leaves = r.boolean();
  });
}

std::optional<RouteLeftMessage> decode_route_left(ByteView body) {
  return decode_lenient<RouteLeftMessage>(body, read_route_left);
}

std::optional<RouteLeftMessage> decode_route_left_exact(ByteView body) {
  return decode_exact<RouteLeftMessage>(body, read_route_left);
}

std::optional<TrainNamesMessage> decode_train_names(ByteView body) {
  return decode_exact<TrainNamesMessage>(body, [](Reader& r, TrainNamesMessage& m) {
    m.train = r.u32();
    r.text32(m.names.name);
    r.text32(m.names.notes);
  });
}

std::optional<TrainBrakesMessage> decode_train_brakes(ByteView body) {
  return decode_exact<TrainBrakesMessage>(body, [](Reader& r, TrainBrakesMessage& m) {
    m.train = r.u32();
    m.brakes.brake_pipe = r.f32();
    m.brakes.main_reservoir = r.f32();
    m.brakes.auxiliary_reservoir = r.f32();
    m.brakes.brake_cylinders = r.f32();
  });
}

Bytes encode_u32_body(std::uint32_t value) {
  Writer w;
  w.u32(value);
  return w.take();
}

Bytes encode_train_stands(std::uint32_t train) { return encode_u32_body(train); }

Bytes encode_train_remove(const TrainRemove& m) {
  Writer w;
  w.u32(m.train);
  w.boolean(m.deleted);
  return w.take();
}

Bytes encode_train_info(const TrainInfo& m) {
  Writer w;
  w.u32(m.train);
  w.u16(m.kind);
  w.u16(m.train_class);
  w.u32(m.number);
  w.u8(m.state);
  w.u32(m.value);
  return w.take();
}

Bytes encode_train_assign(const TrainAssign& m) {
  Writer w;
  w.u32(m.train);
  w.boolean(m.assignment.yours);
  w.u32(m.assignment.number);
  w.u16(m.assignment.train_class);
  w.u16(m.assignment.kind);
  return w.take();
}

Bytes encode_train_id(const TrainIdChange& m) {
  Writer w;
  w.u32(m.old_id);
  w.u32(m.new_id);
  return w.take();
}

Bytes encode_couple(const Couple& m) {
  Writer w;
  w.u32(m.train);
  w.u32(m.other);
  w.boolean(m.at_front);
  w.boolean(m.its_front);
  return w.take();
}

Bytes encode_uncouple(const Uncouple& m) {
  Writer w;
  w.u32(m.train);
  w.u32(m.car_index);
  w.u32(m.new_train);
  w.boolean(m.front_leaves);
  return w.take();
}

Bytes encode_route_left(const RouteLeftMessage& m) {
  Writer w;
  w.u32(m.train);
  w.f32(m.route.metres);
  w.u8(m.route.flags);
  return w.take();
}

Bytes encode_train_names(const TrainNamesMessage& m) {
  Writer w;
  w.u32(m.train);
  w.text32(m.names.name);
  w.text32(m.names.notes);
  return w.take();
}

Bytes encode_train_brakes(const TrainBrakesMessage& m) {
  Writer w;
  w.u32(m.train);
  w.f32(m.brakes.brake_pipe);
  w.f32(m.brakes.main_reservoir);
  w.f32(m.brakes.auxiliary_reservoir);
  w.f32(m.brakes.brake_cylinders);
  return w.take();
}

Bytes encode_derail(std::uint32_t train, const std::vector<std::uint8_t>& car_flags,
                    const std::vector<DerailedCar>& cars) {
  Writer w;
  w.u32(train);
  w.u32(static_cast<std::uint32_t>(car_flags.size()));
  w.bytes(view_of(car_flags));
  for (const DerailedCar& car : cars) {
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
    w.f32(static_cast<float>(0.7 * double(car.value2)));
    w.f32(0.0f);
    w.f32(0.0f);
    w.f32(static_cast<float>(double(car.mass) * 9.81));
    w.f32(0.0f);
    w.f32(0.0f);
    w.u8(0);
    w.u32(car.value1 != 0.0f ? 4 : 0);
    w.u8(0);
    w.u8(0);
    w.end_package();
  }
  return w.take();
}

}  // namespace tarvelo::net
