// Where the player is as the window loop asks it: in a cab, seated there, and whether the cab's
// own keys have the keyboard.
#include <glm/geometric.hpp>

#include "core/train_model.h"

namespace tarvelo::viewer {

bool TrainModel::is_in_cab() const { return engineer.in_cab() && car_views.current() == 0; }

// The head's sway moves the eye by centimetres after the engineer placed it; a camera flown
// outside is metres away.
bool TrainModel::camera_in_cab(const glm::vec3& eye) const {
  return !frame.cab_eye() || glm::distance(eye, *frame.cab_eye()) <= 1.0f;
}

bool TrainModel::seated_in_cab() const {
  return engineer.state().mode == kEngineerSeated && car_views.current() == 0;
}

}  // namespace tarvelo::viewer
