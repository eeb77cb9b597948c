#pragma once
// The views from the first and the last car of the followed train (F3): which one is on, the
// camera as it was when they began, and each car's camera kept relative to the car for the view's
// life.

#include <cstdint>
#include <unordered_map>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/views/car_view_records.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainCarViews {
 public:
  // 0 the normal view, 1 from the first car, 2 from the last.
  std::uint8_t current() const { return current_; }
  // From the normal view to the first car's, then the last car's when there are two or more, and
  // back; each car's camera is kept as it was left.
  void cycle(TrainModel& model, ViewerCamera& camera);
  // The seam by which tests and the probe take a view at once; the view never calls it.
  void set_for_tests(std::uint8_t view) { current_ = view; }

 private:
  std::uint8_t current_ = 0;
  ViewerCamera normal_;
  std::unordered_map<std::uint32_t, CarViewCamera> cameras_;  // by car id
};

}  // namespace tarvelo::viewer
