// The cab's interior doors and windows: their roots, opening, movement, and the nodes that doors
// standing open take out of picking and walking.
#include <algorithm>

#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"

namespace tarvelo::viewer {
namespace {

// Doors move from 0, shut, to 1, open. From this position on, a door with a node counts as open
// for door_is_open() and its nodes are left out of picking and walking.
constexpr float kOpenAt = 0.6f;

// Position change per unit of dt: an anim_time of 0.5 gives 2, so a dt of 0.1 moves by 0.2. Times
// of 0.05 or less, zero included, fall back to 1, which avoids dividing by zero.
float speed_of(float anim_time) { return anim_time > 0.05f ? 1.0f / anim_time : 1.0f; }

// Moves towards the target by at most `step`.
float towards(float position, float target, float step) {
  // The clamp lands exactly on the target, from 0.95 with step 0.2 to 1, and animate_doors()
  // relies on this when it compares for equality.
  return position < target ? std::min(target, position + step) : std::max(target, position - step);
}

}  // namespace

// Follows parent_object until it is negative, out of range or the door itself: with 2 under 1 and
// 1 under 0, door 2 gives 0. The step limit ends a looping chain. An index past the records comes
// back unchanged.
std::size_t CabView::door_root(std::size_t door) const {
  const auto& records = interior.doors;
  if (door >= records.size()) return door;
  std::size_t at = door;
  for (std::size_t step = 0; step < records.size(); ++step) {
    const std::int32_t next = records[at].parent_object;
    if (next < 0 || std::size_t(next) >= records.size() || std::size_t(next) == at) break;
    at = std::size_t(next);
  }
  return at;
}

// Opens the root at once, without animation, whichever linked door was asked for. The event is
// queued only when the root was shut, so a repeated call adds none.
void CabView::open_door(std::size_t door) {
  if (door >= doors.size()) return;
  const std::size_t root = door_root(door);
  if (root >= doors.size()) return;
  if (!doors[root].open && root < interior.doors.size() && interior.doors[root].sms_triggers[0] != 0)
    events.push_back(static_cast<std::uint16_t>(interior.doors[root].sms_triggers[0]));
  doors[root].open = true;
  doors[root].position = 1.0f;
  // Linked doors must get their positions before the exclusion is rebuilt, because that reads each
  // door's own position.
  sync_linked_doors();
  update_excluded_parts();
}

void CabView::sync_linked_doors() {
  for (std::size_t i = 0; i < doors.size() && i < interior.doors.size(); ++i) {
    const std::size_t root = door_root(i);
    if (root == i || root >= doors.size()) continue;
    doors[i].open = doors[root].open;
    doors[i].position = doors[root].position;
  }
}

// Before the geometry arrives the open flag decides. Afterwards a door without a node is passable,
// and the others go by position, so a closing door still counts as open until it falls below
// kOpenAt.
bool CabView::door_is_open(std::size_t door) const {
  if (door >= doors.size()) return false;
  if (!geometry) return doors[door].open;
  return doors[door].part < 0 || doors[door].position >= kOpenAt;
}

void CabView::animate_doors(float dt) {
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const float anim_time = i < interior.windows.size() ? interior.windows[i].anim_time : 1.0f;
    windows[i].position =
        towards(windows[i].position, windows[i].open ? 1.0f : 0.0f, dt * speed_of(anim_time));
  }
  bool crossed = false;
  for (std::size_t i = 0; i < doors.size() && i < interior.doors.size(); ++i) {
    // Only roots move by themselves; linked doors copy them below.
    if (door_root(i) != i) continue;
    DoorState& door = doors[i];
    const float target = door.open ? 1.0f : 0.0f;
    if (door.position == target) continue;
    const float before = door.position;
    door.position = towards(before, target, dt * speed_of(interior.doors[i].anim_time));
    // True for a crossing in either direction, such as 0.55 to 0.65, so the exclusion isn't
    // rebuilt on every frame of a movement.
    if ((before < kOpenAt) != (door.position < kOpenAt)) crossed = true;
  }
  sync_linked_doors();
  if (crossed) update_excluded_parts();
}

// Rebuilt from zero each time, so a shut door's nodes come back unless another open door also
// holds them.
void CabView::update_excluded_parts() {
  if (!geometry) return;
  excluded_parts.assign(geometry->parents.size(), 0);
  for (const DoorState& door : doors) {
    if (door.part < 0 || door.position < kOpenAt) continue;
    for (const std::int32_t node : door.nodes)
      if (node >= 0 && std::size_t(node) < excluded_parts.size()) excluded_parts[std::size_t(node)] = 1;
  }
}

std::optional<std::size_t> CabView::window_by_name(std::string_view name) const {
  const std::string wanted = core::to_lower_ascii(std::string(name));
  for (std::size_t i = 0; i < interior.windows.size(); ++i)
    if (core::to_lower_ascii(interior.windows[i].name) == wanted) return i;
  return std::nullopt;
}

float CabView::room_openness(int a, int b) const {
  const auto openness = [](const std::vector<DoorState>& list) {
    std::vector<float> values;
    // Follows the movement gradually for parts with a node; the rest give 1 or 0 by their flag.
    for (const DoorState& d : list) values.push_back(d.part >= 0 ? d.position : d.open ? 1.0f : 0.0f);
    return values;
  };
  const std::vector<float> door_values = openness(doors), window_values = openness(windows);
  return rooms.transmission(a, b, door_values, window_values);
}

}  // namespace tarvelo::viewer
