// The viewed cab's display blink.
#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

void TrainModel::advance_cab_blink(float dt) {
  if (CabView* cab = viewed_cab_view()) cab->advance_display_blink(dt);
}

}  // namespace tarvelo::viewer
