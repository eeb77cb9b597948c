// The native plug-in's keys: no plug-in runs yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::native_plugin_keys(std::span<const KeyEvent>) {}

}  // namespace tarvelo::viewer
