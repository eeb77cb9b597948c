// The car doors' frame: they stay shut until the doors are built.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_car_doors(float) {}

}  // namespace tarvelo::viewer
