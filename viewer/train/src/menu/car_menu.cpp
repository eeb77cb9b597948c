// The car menu's frame: there is no car menu yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::car_menu_pass(const glm::vec3&) {}

}  // namespace tarvelo::viewer
