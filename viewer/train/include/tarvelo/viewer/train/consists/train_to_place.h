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
  std::optional<simulation::TrackLocation> place;       // where the front goes
  std::vector<formats::ConsistDefinition::Entry> cars;  // from the front
  std::vector<std::uint32_t> extras;  // saved car ids by position; 0 or missing takes a fresh one
};

}  // namespace tarvelo::viewer
