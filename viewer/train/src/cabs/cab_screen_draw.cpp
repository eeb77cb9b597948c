// The frame's screen drawings of a cab and the blink timers of its displays.
#include <cmath>

#include "tarvelo/viewer/train/cabs/cab_screens.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

void CabView::collect_draw_items(const CabReadings* readings, float dt, std::vector<CabScreen>& batches,
                                 std::vector<CabScreenArea>& quads) {
  if (!screens) return;
  // A display whose fade half-period lies below its timer is in the dark half of its blink.
  thread_local std::vector<bool> hidden;
  const auto& displays = interior.displays;
  hidden.assign(displays.size(), false);
  for (std::size_t d = 0; d < displays.size() && d < display_blink.size(); ++d) {
    const float p = displays[d].display_fade[1];
    hidden[d] = p > 0 && p < display_blink[d];
  }
  screens->compose(readings, dt, batches, &hidden, &quads);
}

void CabView::advance_display_blink(float dt) {
  const auto& displays = interior.displays;
  display_blink.resize(displays.size(), 0.0f);
  for (std::size_t d = 0; d < displays.size(); ++d) {
    const float p = displays[d].display_fade[1];
    if (!(p > 0)) continue;
    display_blink[d] += dt;
    if (display_blink[d] > 2 * p) display_blink[d] = std::fmod(display_blink[d], 2 * p);
  }
}

}  // namespace tarvelo::viewer
