// The engineer's door and window toggles, and whether a door or window can be worked at all.
#include <array>
#include <cstdint>
#include <vector>

#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

constexpr float kWindowOpenAt = 0.95f;

// The opening trigger when it is now open, else the closing one; 0 is no trigger.
void queue_trigger(std::vector<std::uint32_t>& events, const std::array<std::int16_t, 2>& triggers,
                   bool open) {
  const std::int16_t trigger = triggers[open ? 0 : 1];
  if (trigger != 0) events.push_back(static_cast<std::uint16_t>(trigger));
}

}  // namespace

void CabView::toggle_door(std::size_t door) {
  const std::size_t root = door_root(door);
  if (root >= doors.size() || root >= interior.doors.size()) return;
  doors[root].open = !doors[root].open;
  queue_trigger(events, interior.doors[root].sms_triggers, doors[root].open);
  sync_linked_doors();
}

void CabView::toggle_window(std::size_t window) {
  if (window >= windows.size()) return;
  windows[window].open = !windows[window].open;
  if (window < interior.windows.size())
    queue_trigger(events, interior.windows[window].sms_triggers, windows[window].open);
}

bool CabView::door_fixed(std::size_t door) const {
  return geometry && door < doors.size() && doors[door].part < 0;
}

bool CabView::window_open(std::size_t window) const {
  if (window >= windows.size()) return false;
  return windows[window].part < 0 || windows[window].position >= kWindowOpenAt;
}

}  // namespace tarvelo::viewer
