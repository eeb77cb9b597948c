// The viewed cab's display blink.
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::advance_cab_blink(float dt) {
  if (CabView* cab = viewed_cab_view()) cab->advance_display_blink(dt);
}

}  // namespace tarvelo::viewer
