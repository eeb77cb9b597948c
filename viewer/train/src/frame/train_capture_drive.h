#pragma once
// A capture run's driving steps, worked through the frame's keys, and how far they came.

#include <string>

#include "tarvelo/viewer/train/frame/capture_driving.h"

namespace tarvelo::viewer {

class TrainModel;
struct SceneInput;

class TrainCaptureDrive {
 public:
  // The plan's steps (";" between them), worked before the frame's update; true while some
  // remain (capture_driving.cpp).
  bool drive(const TrainModel& model, const std::string& plan, SceneInput& input);
  // Why the steps ended before they were done; empty while none failed.
  const std::string& failure() const { return d_.failure; }
  // A simulation step of `seconds` ran with the player's train at `speed` (m/s).
  void count_step(double speed, double seconds);

 private:
  // Why the step at work has waited too long; empty while it may still finish.
  std::string step_overdue(const TrainModel& model, const std::string& word, double value) const;

  CaptureDriving d_;
};

}  // namespace tarvelo::viewer
