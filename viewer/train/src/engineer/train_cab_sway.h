#pragma once
// The cab camera's sway while the engineer sits or stands in a cab: the head's spring, the car it
// sways for, and the sideways sway gathered since the spring was at rest.

#include <cstdint>
#include <optional>

#include "tarvelo/viewer/train/engineer/body_sway.h"

namespace tarvelo::viewer {

class TrainModel;
struct ViewUnit;
struct ViewerCamera;

class TrainCabSway {
 public:
  // The car body's motion and its curve and speed-up pull the head's spring, whose lag tilts the
  // view and moves the eye. The sideways sway gathered since the spring was at rest, m.
  float sway(const TrainModel& model, const ViewUnit& unit, std::uint64_t car, float dt,
             ViewerCamera& camera);
  // Lets the spring rest and sets the head straight.
  void still(ViewerCamera& camera);
  bool swaying() const { return spring_.started; }
  // The sideways sway gathered since the spring was at rest, m.
  float gathered() const { return total_; }

 private:
  BodySway spring_;
  std::optional<std::uint32_t> car_;  // the id of the car it sways for
  float total_ = 0;
};

}  // namespace tarvelo::viewer
