#pragma once
// A train to put on the track, as situations, activities and the server describe it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/simulation/track/track_location.h"

namespace tarvelo::viewer {

struct TrainToPlace {
  std::string name;
  std::uint8_t role = 2;                             // 0 driven, 1 ai, 2 standing
  std::optional<simulation::TrackLocation> place{};  // where the front goes
  std::optional<simulation::TrackLocation> rear{};   // without a front: the front lies a train length on
  std::optional<std::uint64_t> activity_id{};
  std::vector<formats::ConsistDefinition::Entry> cars{};  // from the front
  std::vector<std::uint32_t> extras{};  // saved car ids by position; 0 or missing takes a fresh one
};

}  // namespace tarvelo::viewer
