#pragma once
// Bodies that describe trains: their cars, positions, drivers, coupling and the snapshot extras.
// Decoders accept a body only when it is used up exactly, route_left excepted.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

struct TrainPositionMessage {
  std::uint32_t train = 0;
  TrainPosition position;
};

struct TrainRemove {
  std::uint32_t train = 0;
  bool deleted = false;  // false: only taken off the track
};

struct TrainInfo {
  std::uint32_t train = 0;
  std::uint16_t kind = 0;
  std::uint16_t train_class = 0;
  std::uint32_t number = 0;  // unused by clients
  std::uint8_t state = 0;
  std::uint32_t value = 0;  // unused by clients
};

struct TrainAssign {
  std::uint32_t train = 0;
  TrainAssignment assignment;
};

struct TrainIdChange {
  std::uint32_t old_id = 0;
  std::uint32_t new_id = 0;
};

struct Couple {
  std::uint32_t train = 0;  // stays
  std::uint32_t other = 0;  // taken in
  bool at_front = false;    // the other joins this train's front
  bool its_front = false;   // with its own front end
};

struct Uncouple {
  std::uint32_t train = 0;
  std::uint32_t car_index = 0;  // the cut lies before this car
  std::uint32_t new_train = 0;
  bool front_leaves = false;
};

struct RouteLeftMessage {
  std::uint32_t train = 0;
  RouteLeft route;
};

struct TrainNamesMessage {
  std::uint32_t train = 0;
  TrainNames names;
};

struct TrainBrakesMessage {
  std::uint32_t train = 0;
  TrainBrakes brakes;
};

// One derailed car as the train view reports it.
struct DerailedCar {
  std::uint32_t car_index = 0;
  float heading_x = 0.0f;  // the car's horizontal unit direction
  float heading_z = 0.0f;
  float x = 0.0f;  // within its tile, metres
  float y = 0.0f;
  float z = 0.0f;
  float value1 = 0.0f;  // the two derailment values of the report
  float value2 = 0.0f;
  float mass = 0.0f;  // kg
};

// Readers of nested parts: each clears the reader's ok flag on any fault.
void read_train_record(Reader& reader, TrainRecord& train);
void read_train_car(Reader& reader, TrainCar& car);
void read_train_pos(Reader& reader, TrainPositionMessage& message);
// A train_pos body after its train id.
void read_train_position(Reader& reader, TrainPosition& position);

std::optional<TrainRecord> decode_train_add(ByteView body);
std::optional<TrainPositionMessage> decode_train_pos(ByteView body);
std::optional<std::uint32_t> decode_train_stands(ByteView body);
std::optional<TrainRemove> decode_train_remove(ByteView body);
std::optional<TrainInfo> decode_train_info(ByteView body);
std::optional<TrainAssign> decode_train_assign(ByteView body);
std::optional<TrainIdChange> decode_train_id(ByteView body);
std::optional<Couple> decode_couple(ByteView body);
std::optional<Uncouple> decode_uncouple(ByteView body);
// Accepted when its fields could be read, whatever follows.
std::optional<RouteLeftMessage> decode_route_left(ByteView body);
std::optional<RouteLeftMessage> decode_route_left_exact(ByteView body);
std::optional<TrainNamesMessage> decode_train_names(ByteView body);
std::optional<TrainBrakesMessage> decode_train_brakes(ByteView body);

// Appends a whole train_add package: cars nested in train_cars, each car's raw rest unchanged.
void encode_train_add(Writer& writer, const TrainRecord& train);
Bytes encode_train_add_body(const TrainRecord& train);
Bytes encode_train_pos(std::uint32_t train, const TrainPosition& position);
Bytes encode_train_stands(std::uint32_t train);
Bytes encode_u32_body(std::uint32_t value);
Bytes encode_train_remove(const TrainRemove& message);
Bytes encode_train_info(const TrainInfo& message);
Bytes encode_train_assign(const TrainAssign& message);
Bytes encode_train_id(const TrainIdChange& message);
Bytes encode_couple(const Couple& message);
Bytes encode_uncouple(const Uncouple& message);
Bytes encode_route_left(const RouteLeftMessage& message);
Bytes encode_train_names(const TrainNamesMessage& message);
Bytes encode_train_brakes(const TrainBrakesMessage& message);
// car_flags holds one byte per car, 1 for a derailed one.
Bytes encode_derail(std::uint32_t train, const std::vector<std::uint8_t>& car_flags,
                    const std::vector<DerailedCar>& cars);

// The car list after a couple: theirs turned round (flipped bits toggled) when the ends that meet
// are alike, and put before ours when they join at our front.
std::vector<TrainCar> join_car_lists(std::span<const TrainCar> ours, std::span<const TrainCar> theirs,
                                     bool at_front, bool its_front);
// The cars before index n and from n on; the list that keeps the train's id comes first.
std::pair<std::vector<TrainCar>, std::vector<TrainCar>> split_car_list(std::span<const TrainCar> cars,
                                                                       std::uint32_t n, bool front_leaves);

}  // namespace tarvelo::net
