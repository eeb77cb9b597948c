// The viewed cab's display blink: no cab screens yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::advance_cab_blink(float) {}

std::string TrainView::cab_screen_status() const { return {}; }

}  // namespace tarvelo::viewer
