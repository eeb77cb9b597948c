#pragma once
// The ground the engineer walks on: the route's terrain under a point, from its tiles read on
// demand, and the walk world around him rebuilt each frame: the boxes of the cars near him, and
// the nearby scenery's walk boxes and walk collision, with the reads and builds each frame may
// start bounded.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/engineer/walk_car_box.h"
#include "tarvelo/viewer/train/ground/walk_world.h"

namespace tarvelo::formats {
struct TerrainTile;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {
class AsyncTasks;
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

class TrainModel;

class TrainGround {
 public:
  // The route's ground height under a local point, as a local y, from its terrain tile (each read
  // once); none where the tile is missing or cannot be sampled.
  std::optional<float> terrain_height(const TrainModel& model, const glm::vec3& point) const;

  // Rebuilds the walk world's lists around a local point: the boxes of the cars near it, and
  // while the walk world is on, the nearby scenery whose walk boxes or collision are at hand,
  // reading at most 16 shape descriptions and keeping at most 6 collision builds in flight.
  void gather_walk_world(TrainModel& model, const glm::vec3& point, renderer::ModelLibrary& models);
  void clear_walk_world();
  const std::vector<WalkCarBox>& car_boxes() const { return car_boxes_; }
  const std::vector<WalkObject>& walk_shapes() const { return shapes_; }
  const std::vector<WalkObject>& walk_sd_boxes() const { return sd_boxes_; }
  // Off, only the ground and the trains are walked on.
  void enable_walk_world(bool on) { enabled_ = on; }
  // Where the collision builds run; null: the loading queue.
  void run_builds_on(renderer::AsyncTasks* tasks) { tasks_ = tasks; }
  // The shape descriptions read so far, and whether a collision build still runs.
  std::size_t descriptions_read() const { return box_cache_.size(); }
  bool builds_running() const;

 private:
  // Terrain tiles read so far, by tile x and z; null for one that cannot be sampled.
  mutable std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<const formats::TerrainTile>>
      terrain_cache_;
  bool enabled_ = true;
  std::vector<WalkCarBox> car_boxes_;
  std::vector<WalkObject> shapes_;
  std::vector<WalkObject> sd_boxes_;
  // The walk boxes and collision builds of the shapes met so far, by shape path key (null: none).
  std::unordered_map<std::string, std::shared_ptr<const WalkBoxes>> box_cache_;
  std::unordered_map<std::string, WalkBuild> builds_;
  renderer::AsyncTasks* tasks_ = nullptr;
};

}  // namespace tarvelo::viewer
