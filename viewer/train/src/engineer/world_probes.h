#pragma once
// The walking probes answered from a walk world: the boxes of nearby cars, the collision of
// nearby scenery, its walk boxes and the terrain. The lists are read where they stand at each
// call, so one set of probes may outlive a gathering; no call allocates unless it hands out a
// climb.

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/engineer/walk_car_box.h"
#include "tarvelo/viewer/train/engineer/walk_probes.h"
#include "tarvelo/viewer/train/ground/walk_world.h"

namespace tarvelo::viewer {

class TrainModel;

class WorldProbes : public WalkProbes {
 public:
  // The ground height under a point; none where there is no terrain.
  using Terrain = std::function<std::optional<float>(const glm::vec3&)>;

  WorldProbes(const std::vector<WalkCarBox>& cars, const std::vector<WalkObject>& shapes,
              const std::vector<WalkObject>& boxes, Terrain terrain);
  // Over the train view's walk world and terrain; the view must outlive the probes.
  explicit WorldProbes(const TrainModel& view);

  // The terrain, raised onto the highest scenery floor no more than 0.41 m above the point.
  std::optional<float> floor(glm::vec3 point) override;
  // A step into a car's box from outside it, or through a scenery wall at knee, waist or chest.
  bool blocked(glm::vec3 from, glm::vec3 to) override;
  // What the walk boxes make of a step: the feet on a top, a push out, a climb or a wall.
  BoxStep box_step(glm::vec3 from, glm::vec3 to, float body_height) override;

 private:
  const std::vector<WalkCarBox>& cars_;
  const std::vector<WalkObject>& shapes_;
  const std::vector<WalkObject>& boxes_;
  Terrain terrain_;
};

}  // namespace tarvelo::viewer
