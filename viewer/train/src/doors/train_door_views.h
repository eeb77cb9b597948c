#pragma once
// The passage doors of the viewed cab the player sees through this frame: the neighbouring cars
// seen through them with their openings, the openings in the world, and the neighbours whose cabs
// were looked for.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/drawing/drawn_cab.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainDoorViews {
 public:
  // The frame's openings, two at most, towards the cars each side of the viewed cab, while the
  // engineer is in it; none otherwise.
  void update(TrainModel& trains, float dt, const glm::vec3& viewpoint);

  const std::vector<DoorViewCar>& cars() const { return cars_; }
  const std::vector<DoorView>& openings() const { return openings_; }
  const std::vector<std::uint32_t>& car_ids() const { return car_ids_; }
  // The seam by which tests set a frame's openings; the view never calls it.
  void set_for_tests(std::vector<DoorViewCar> cars, std::vector<DoorView> openings,
                     std::vector<std::uint32_t> car_ids) {
    cars_ = std::move(cars);
    openings_ = std::move(openings);
    car_ids_ = std::move(car_ids);
  }

 private:
  std::vector<DoorViewCar> cars_;
  std::vector<DoorView> openings_;
  std::vector<std::uint32_t> car_ids_;
};

}  // namespace tarvelo::viewer
