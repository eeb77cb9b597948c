// The speed-recorder tape's line of a step: no tape rolls yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::write_tape_step() {}

}  // namespace tarvelo::viewer
