// The animated parts of the cars' shapes, read once their models arrived: none are read yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::load_exterior_details(renderer::ModelLibrary&) {}

}  // namespace tarvelo::viewer
