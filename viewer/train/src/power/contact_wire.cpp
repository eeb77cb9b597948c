// The contact wire's step with the pantograph currents: not stepped yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_contact_wire() {}

}  // namespace tarvelo::viewer
