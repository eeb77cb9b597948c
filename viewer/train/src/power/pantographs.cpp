// The pantographs' frame: they stand still until they are built.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_pantographs(float) {}

}  // namespace tarvelo::viewer
