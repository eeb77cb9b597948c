#pragma once
// The world around the driven train as the owner of a legacy consist fills it before each
// exchange; the consist copies it into the frame request.

#include <array>
#include <cstdint>
#include <vector>

#include <tarvelo/dllhost/raw_records.h>

namespace tarvelo::formats {
struct SignalUnit;
struct TrackDatabase;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {

struct LegacyWorld {
  double time_of_day = 43200;  // seconds since midnight
  std::uint8_t night = 0;
  float world_value = 20.0f;  // kept at 20 by the owner, handed to the DLLs' run call
  // For electric engines to which the electrification gave nothing.
  float supply_voltage = 3000.0f;
  float supply_frequency = 0;  // Hz, 0 direct current
  // The current limit, the next and its distance; three cab-signal values; three more; -1 none.
  std::array<float, 9> speed_limits{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The cab signal (at most one); the signals in the train's first and second direction beyond
  // one and a half steps of travel; those of both directions within it.
  std::array<std::vector<dllhost::SignalRecord>, 4> signals;
  float next_limit = -1;
  float next_limit_distance = -1;
  const std::vector<formats::SignalUnit>* signal_units = nullptr;  // the route's, in table order
  const formats::TrackDatabase* track_database = nullptr;
  float default_limit = 0;  // m/s, -1 when the route has none
  std::vector<dllhost::ItemAhead> items_ahead;
  float look_ahead = 0;  // m
  std::vector<dllhost::BlockUpdate> sound_triggers;
  std::int32_t control_holder = -1;  // 0x7FFFFFFF: a car of another train
};

}  // namespace tarvelo::trainplugin
