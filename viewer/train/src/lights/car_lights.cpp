// The car lights' frame: none are lit yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_lights(float, const glm::vec3&) {}

}  // namespace tarvelo::viewer
