// The car doors' frame: they stay shut until their issue.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_car_doors(float) {}

}  // namespace tarvelo::viewer
