// The engineer's frame: he stays off until the engineer is built.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_engineer(const SceneInput&, ViewerCamera&, float, renderer::ModelLibrary&) {}

}  // namespace tarvelo::viewer
