#pragma once
// The records of trains, junctions and signal heads as the network protocol carries them. The
// codec fills them, the simulation places and labels trains from them, the server keeps them.
// The car lists, positions and texts of a read snapshot's trains view the snapshot's buffers; a
// record copied or moved out of it owns its own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/utf8.h"
#include "tarvelo/simulation/net/pooled_list.h"
#include "tarvelo/simulation/net/pooled_text.h"

namespace tarvelo::net {

using Bytes = std::vector<std::uint8_t>;

// One car of a train_add body.
struct TrainCar {
  std::uint16_t traction = 0;  // 1 electric engine, 2 diesel engine, 0 any other car
  PooledText reference{};      // folder "/" file name with its extension, under TRAINSET
  std::uint32_t id = 0;
  std::uint32_t flags = 0;            // bit 0 flipped, bit 1 cold, bits 8 and 9 chocked
  float mass = 0.0f;                  // kg
  float width = 0.0f;                 // m
  float length = 0.0f;                // m
  float height = 0.0f;                // m
  std::optional<float> hand_brake{};  // fraction 0..1
  std::optional<float> value_e{};
  Bytes rest{};  // whatever follows, kept raw and sent on unchanged
};

// One car entry of a position: the car's centre measured from the train's rear end.
struct CarPosition {
  double distance = 0.0;  // m
  float speed = 0.0f;     // m/s
  float motion = 0.0f;
};

// Where a train's rear end is.
struct TrainPosition {
  float speed = 0.0f;   // first car, m/s
  float motion = 0.0f;  // the first car's second motion value
  std::uint32_t node = 0;
  float offset = 0.0f;         // m along the node
  std::uint8_t direction = 0;  // 0 along the node, non-zero against it
  PooledList<CarPosition> cars;
};

// A train given to (or taken from) a player; also the helper assignment.
struct TrainAssignment {
  bool yours = false;
  std::uint32_t number = 0;
  std::uint16_t train_class = 0;
  std::uint16_t kind = 0;
};

struct TrainNames {
  PooledText name;
  PooledText notes;
};

struct TrainBrakes {
  float brake_pipe = 0.0f;
  float main_reservoir = 0.0f;
  float auxiliary_reservoir = 0.0f;
  float brake_cylinders = 0.0f;
};

struct RouteLeft {
  float metres = 0.0f;     // negative: the route is cancelled or gone
  std::uint8_t flags = 0;  // bit 0: the route leads away from the train's rear
};

// Train kinds and classes as the wire gives them.
enum : std::uint16_t { kKindStatic = 0, kKindPlayer = 1, kKindTraffic = 2, kKindLoose = 3 };
enum : std::uint16_t { kClassOther = 0, kClassPassenger = 1, kClassFreight = 2 };

// A train as the network describes it: the train_add fields and what a snapshot adds.
struct TrainRecord {
  // Made member by member: an aggregate this large, value-initialised, is first cleared whole by
  // a string instruction that costs about as much as reading the record, and snapshots make
  // thousands of them.
  TrainRecord() noexcept {}

  std::uint32_t id = 0;
  std::uint16_t kind = 0;
  std::uint16_t train_class = 0;
  float top_speed = 0.0f;  // m/s
  std::uint8_t state = 0;  // 0 cold, 1 switched on, 2 moving
  std::uint32_t value_b = 0;
  PooledList<TrainCar> cars;
  float value_c = 0.0f;
  float value_d = 0.0f;

  std::optional<TrainPosition> position;
  bool forced = false;  // the position came as train_pos_forced
  bool stands = false;
  std::optional<TrainAssignment> assignment;
  std::optional<TrainAssignment> helper_assignment;
  std::optional<TrainNames> names;
  std::optional<TrainBrakes> brakes;
  std::optional<RouteLeft> route_left;
  std::vector<Bytes> car_cargo;  // whole car_cargo bodies, in arrival order
  std::optional<Bytes> derail;   // the whole derail body
};

// A junction's state; node counts junction nodes from 0 (the track database's number less one).
struct JunctionRecord {
  std::uint32_t node = 0;
  std::uint32_t branch = 0;
  bool locked = false;
};

// A signal head's state; values[0] is the aspect 0..7.
struct SignalHeadRecord {
  std::uint32_t signal_item = 0;
  std::uint16_t head = 0;
  std::array<float, 5> values{};
};

// Metres from the record's position point (the train's rear) to its front.
double train_front_distance(const TrainRecord& train);

// UTF-16 to UTF-8, each unpaired surrogate becoming U+FFFD.
using core::utf16_to_utf8;

}  // namespace tarvelo::net
