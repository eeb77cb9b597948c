// The activity's side of the frame: no activity runs through the train view yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

std::string TrainView::load_activity() { return "activities are not built yet"; }
void TrainView::run_traffic() {}

}  // namespace tarvelo::viewer
