#pragma once
// The train shapes the view has asked the loading tasks for, and the freight loads in flight.

#include <chrono>
#include <future>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The load of one cab's shape: asked once per cab view, bound to it once loaded.
struct CabShapeRequest {
  const void* cab = nullptr;  // the cab view asked for
  bool requested = false;
  std::future<renderer::StreamedModelAsset> load;
};

struct ModelRequests {
  std::unordered_map<std::string, core::VirtualPath> requested_shapes;  // by path key
  std::unordered_set<std::string> requested_keys;                       // loads started
  // Keys whose load has finished, well or not: a car that shares one is ready too.
  std::unordered_set<std::string> finished_keys;
  std::vector<FreightLoad> freight_loads;
  std::chrono::steady_clock::time_point last_release{};
  // Car shape loads started and not yet collected; never fewer than there are, so that at 0
  // no car needs to be looked at for a finished load.
  std::size_t car_loads = 0;
  // The trains chosen in the last frame, nearest first, kept for their storage.
  std::vector<std::pair<float, std::size_t>> chosen;
  CabShapeRequest driven_cab, viewed_cab;
};

}  // namespace tarvelo::viewer
