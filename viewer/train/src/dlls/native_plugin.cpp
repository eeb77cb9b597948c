// The native plug-in's share of the frame: no plug-in runs yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

bool TrainView::native_plugin_present() const { return false; }
void TrainView::native_plugin_keys(std::span<const KeyEvent>, const std::optional<glm::vec3>&) {}
void TrainView::take_plugin_outputs() {}
void TrainView::refresh_plugin_cab_record() {}
std::string TrainView::native_plugin_status() const { return {}; }

}  // namespace tarvelo::viewer
