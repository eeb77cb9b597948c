// The locomotive-DLL set's share of the frame: no set runs yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::feed_world() {}
void TrainView::forward_dll_keys(std::span<const KeyEvent>) {}

}  // namespace tarvelo::viewer
