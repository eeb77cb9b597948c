// Where the camera looks while a car view shows the train from outside: not built yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::aim_car_view(ViewerCamera&) {}

}  // namespace tarvelo::viewer
