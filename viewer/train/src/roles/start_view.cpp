// Where the player starts once the driven train stands on the track: not placed yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::apply_start_view(ViewerCamera&) {}

}  // namespace tarvelo::viewer
