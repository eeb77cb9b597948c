// The brake log beside the tape: not written yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_brake_log(float) {}

}  // namespace tarvelo::viewer
