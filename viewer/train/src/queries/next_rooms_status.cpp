// The neighbouring cabs seen through passage doors, for the status line.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

std::string TrainView::next_rooms_status() const { return {}; }

}  // namespace tarvelo::viewer
