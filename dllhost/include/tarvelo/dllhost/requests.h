#pragma once
// The requests with a payload of their own (2, 3, 4 and 8), the entries of the load reply and the
// hello reply, in their wire order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvelo/dllhost/raw_records.h"
#include "tarvelo/dllhost/unit_settings.h"

namespace tarvelo::dllhost {

// Request 1's reply: the version and the six record sizes that both sides must agree on, then the
// host's process id (which the client does not compare).
struct HelloReply {
  std::uint32_t version = 0;
  std::array<std::uint32_t, 6> sizes{};
  std::uint32_t process_id = 0;
};
inline constexpr std::array<std::uint32_t, 6> HELLO_SIZES = {sizeof(CarState),      sizeof(UnitOutputBlock),
                                                             sizeof(ControlRecord), sizeof(DisplayRecord),
                                                             sizeof(UnitBlock),     sizeof(SwitchQuery)};

struct LoadRequest {
  std::u16string dll_folder;
  std::uint8_t train_kind = 1;
  std::vector<UnitSettings> units;
  std::vector<NamedBlock> named_blocks;
  bool operator==(const LoadRequest&) const = default;
};

struct LoadedDll {
  std::u16string name;
  std::int32_t status = 0;  // 0 loaded, -1 not
  DllInfo info{};
  bool operator==(const LoadedDll&) const = default;
};

struct EnterRequest {
  std::uint32_t unit = 0;
  bool flag = false;
  std::vector<CarState> cars;
  std::int32_t value = 0;
  bool operator==(const EnterRequest&) const = default;
};

struct SignalUnit {
  std::uint32_t index = 0;
  std::uint16_t tile_x = 0;
  std::uint16_t tile_z = 0;
  float x = 0;  // negated
  float y = 0;
  float z = 0;
  std::u16string name;
  bool operator==(const SignalUnit&) const = default;
};

// One track database item; the fixed part keeps the byte offsets noted on the right.
struct TrackItem {
  std::uint32_t id = 0;                        // +0
  std::uint32_t kind = 0;                      // +4
  float s_data_number = 0;                     // +8
  std::uint32_t s_data_integer = 0;            // +12
  float p_x = 0;                               // +16, negated
  float p_z = 0;                               // +20
  std::uint16_t p_tile_x = 0;                  // +24
  std::uint16_t p_tile_z = 0;                  // +26
  float r_x = 0;                               // +28, negated
  float r_y = 0;                               // +32
  float r_z = 0;                               // +36
  std::uint16_t r_tile_x = 0;                  // +40
  std::uint16_t r_tile_z = 0;                  // +42
  std::array<std::uint32_t, 9> kind_values{};  // +44 to +79, by kind
  std::u16string name;
  std::u16string station;
  bool operator==(const TrackItem&) const = default;
};

struct FrameState {
  double time_of_day = 0;
  float step = 0;
  float world_value = 0;
  std::uint8_t night = 0;
  std::uint8_t direction = 0;
  std::vector<CarState> cars;
  std::array<float, 9> speed_limits{};
  // The cab signal, the signals in direction 1 and 0 beyond one and a half steps, those within.
  std::array<std::vector<SignalRecord>, 4> signals;
  float next_limit = 0;
  float next_limit_distance = 0;
  std::vector<SignalUnit> signal_units;
  std::vector<BlockUpdate> block_updates;
  std::vector<TrackItem> track_items;
  std::vector<ItemAhead> items_ahead;
  float look_ahead = 0;
  std::int32_t control_holder = -1;
  bool operator==(const FrameState&) const = default;
};

struct LayoutUnit {
  std::int32_t source = -1;  // old index, -2 parked, -1 new
  UnitSettings settings;
  bool operator==(const LayoutUnit&) const = default;
};

struct TrainLayout {
  std::uint8_t kind = 1;
  std::vector<LayoutUnit> units;
  bool operator==(const TrainLayout&) const = default;
};

struct LayoutRequest {
  std::vector<NamedBlock> named_blocks;
  std::vector<TrainLayout> trains;
  bool moving = false;
  std::vector<CarState> cars;
  bool operator==(const LayoutRequest&) const = default;
};

}  // namespace tarvelo::dllhost
