#pragma once
// What the train view keeps of a running activity: the traffic trains still to start, the
// activity's block points, the block points on a train's path and the sounds it hangs on cars.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/viewer/train/consists/train_to_place.h"
#include "tarvelo/viewer/train/sounds/car_sounds.h"

namespace tarvelo::formats {
struct ActivityBlockPoint;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

// A traffic train of the activity, waiting for its time.
struct TrafficStart {
  std::int32_t service = 0;
  std::int32_t train = 0;
  std::uint32_t start_time = 0;  // seconds since midnight
  std::uint32_t remove_time = 0;
  std::uint8_t has_remove_time = 0;
  std::uint8_t started = 0;
  std::uint8_t waiting_told = 0;  // "waiting for it to clear" was said
};

// A block point of the activity: of a service, or global (service 0).
struct ActivityBlockPoint {
  std::int32_t service = 0;
  const formats::ActivityBlockPoint* point = nullptr;  // inside the running activity, which outlives it
  std::uint8_t released = 0;
};

// A block point on a train's traced path: where the traffic control holds the train.
struct PathBlockPoint {
  std::uint32_t key = 0;  // service << 16 | (id & 0xFFFF)
  std::uint64_t run = 0;
  double distance = 0;  // along that run
};

// A sound of the activity's static objects, carried by one car.
struct ActivitySound {
  std::int32_t index = 0;  // of the static object
  core::VirtualPath path;
  std::vector<std::uint32_t> pending_triggers;  // the sounds take them when they load it
  bool looked_up = false;
  std::shared_ptr<const formats::SoundScript> script;
  OwnedSoundSource source;
};

// Where the activity's trains placed so far go, and how many could not be.
struct ActivityPlacement {
  std::uint64_t failures = 0;
  std::vector<TrainToPlace> trains;
};

// The key the traffic control knows a block point by.
constexpr std::uint32_t block_point_key(std::uint32_t service, std::int32_t id) {
  return (service << 16) | (static_cast<std::uint32_t>(id) & 0xFFFFu);
}

// Names from the activity as console lines show them: a line break or another control character
// would split the line, so each becomes '?'.
std::string console_text(std::string_view text);

// Service ids from here on would alias another service's block point keys.
inline constexpr std::uint32_t kBlockPointServices = 65536;

}  // namespace tarvelo::viewer
