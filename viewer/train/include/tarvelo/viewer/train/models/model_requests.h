#pragma once
// The train shapes the view has asked the loading tasks for, and the freight loads in flight.

#include <chrono>
#include <future>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

namespace tarvelo::viewer {

inline constexpr std::size_t kModelLoadsInFlight = 6;
inline constexpr double kModelRequestDistance = 4000.0;  // metres from the player's train or the eye
inline constexpr double kModelKeepDistance = 6000.0;

struct FreightLoad {
  std::future<renderer::StreamedModelAsset> asset;
  std::string key;
};

struct ModelRequests {
  std::unordered_map<std::string, core::VirtualPath> requested_shapes;  // by path key
  std::unordered_set<std::string> requested_keys;                       // loads started
  // Keys whose load has finished, well or not: a car that shares one is ready too.
  std::unordered_set<std::string> finished_keys;
  std::vector<FreightLoad> freight_loads;
  std::chrono::steady_clock::time_point last_release{};
};

}  // namespace tarvelo::viewer
