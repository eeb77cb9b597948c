// Cab events to the cab's sounds: no cab sounds yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::deliver_cab_events() {}

}  // namespace tarvelo::viewer
