// Derailed cars against world objects: not looked at yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::contact_derailed_cars(renderer::ModelLibrary&) {}

}  // namespace tarvelo::viewer
