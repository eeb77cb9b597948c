// The locomotive-DLL set's share of the frame: no set runs yet.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::feed_world() {}
void TrainView::forward_dll_keys(std::span<const KeyEvent>, const std::optional<glm::vec3>&) {}
void TrainView::set_dll_air(std::uint8_t) {}
void TrainView::tell_dlls_engineer_present(bool) {}
void TrainView::sync_dll_switches() {}
std::string TrainView::dll_status() const { return {}; }

// Its consistency with the Units, the world inputs, the exchange, the DLL's tape requests and
// the outputs, in this order, and only for the player's driven train.
void TrainView::step_legacy_dlls() {
  if (units.empty() || units[0].role != kRoleDriven) return;
  feed_world();
}

}  // namespace tarvelo::viewer
