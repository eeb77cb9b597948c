// The space of a cab that the engineer moves about in: areas, planes, doors, windows, seats.
#include "cab_geometry.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// Shared by doors and windows. read_door calls it only for a block it has found, while read_window
// hands over the find_child result as it is, so block may be null here.
std::array<std::int16_t, 2> read_sms_triggers(const TextBlock* block) {
  auto narrow = [](std::int32_t v) {
    // The clamp has to come before the cast: 40000 is stored as 32767, where a bare cast to 16
    // bits would give -25536.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
  };
  return {narrow(esd_int(block, 0, 0)), narrow(esd_int(block, 1, 0))};
}

std::array<float, 2> read_pair(const TextBlock* block) {
  return {esd_number(block, 0, 0), esd_number(block, 1, 0)};
}

// The fallback is used only when the named child is absent. A child that is present goes through
// esd_vec3, whatever values it holds.
std::array<float, 3> point_or(const TextBlock& block, std::string_view name,
                              const std::array<float, 3>& fallback) {
  const TextBlock* point = block.find_child(name);
  return point ? esd_vec3(point) : fallback;
}

InteriorDetails::Area read_area(const TextBlock& block) {
  InteriorDetails::Area area;
  area.name = esd_text(&block, 0);
  // Value 0 is the area's name, so numbers[0] to numbers[3] come from values 1 to 4.
  for (std::size_t i = 0; i < 4; ++i) area.numbers[i] = esd_number(&block, i + 1, 0);
  // Value 0 of the list is skipped and not used as a limit; the number of nodes follows from the
  // values present. A list of "3 a b" therefore gives two nodes, and an empty one gives none.
  if (const TextBlock* nodes = block.find_child("childnodes"))
    for (std::size_t i = 1; i < nodes->values.size(); ++i) area.child_nodes.push_back(nodes->values[i]);
  return area;
}

InteriorDetails::Door read_door(const TextBlock& block) {
  InteriorDetails::Door door;
  door.name = esd_text(block.find_child("name"), 0);
  const TextBlock* connects = block.find_child("connects");
  door.connects = {esd_text(connects, 0), esd_text(connects, 1)};
  const TextBlock* position = block.find_child("position");
  door.position = esd_vec3(position);
  // Kept apart from the position itself, because a door placed at the origin could not otherwise
  // be told from a door with no position.
  door.has_position = position != nullptr;
  door.radius = esd_number(block.find_child("radius"), 0, 1.5f);
  door.plane = read_interior_plane(block.find_child("interiorplane"));
  door.trajectory = read_trajectory(block.find_child("trajectory"));
  door.anim_time = esd_number(block.find_child("animtime"), 0, 1.0f);
  door.global_id = esd_int(block.find_child("globalid"), 0, 0);
  // Without this block the door keeps the default of its record. A block that is present passes 1
  // as the fallback, whereas read_window passes 0.
  if (const TextBlock* openable = block.find_child("canbeopened"))
    door.can_be_opened = esd_number(openable, 0, 1) != 0;
  // The presence of the block alone decides; its value is not read, so "opened" with a 0 still
  // counts as open.
  door.opened = block.find_child("opened") != nullptr;
  door.parent_object = esd_int(block.find_child("parentobject"), 0, -1);
  // Soundproofing and triggers are assigned only when their blocks exist, so the defaults of the
  // Door record survive otherwise. read_window assigns both without such a check.
  if (const TextBlock* soundproof = block.find_child("soundproof")) door.soundproof = read_pair(soundproof);
  if (const TextBlock* triggers = block.find_child("smstriggers"))
    door.sms_triggers = read_sms_triggers(triggers);
  return door;
}

// Reads much the same fields as read_door but with other fallbacks, so the two can't simply be
// merged: the radius falls back to 0 here and to 1.5 for a door.
InteriorDetails::Window read_window(const TextBlock& block) {
  InteriorDetails::Window window;
  window.name = esd_text(block.find_child("name"), 0);
  window.can_be_opened = esd_number(block.find_child("canbeopened"), 0, 0) != 0;
  window.opened = block.find_child("opened") != nullptr;
  window.head_out_position = esd_vec3(block.find_child("headoutposition"));
  const TextBlock* position = block.find_child("position");
  window.position = esd_vec3(position);
  window.has_position = position != nullptr;
  window.radius = esd_number(block.find_child("radius"), 0, 0);
  window.anim_time = esd_number(block.find_child("animtime"), 0, 1.0f);
  window.soundproof = read_pair(block.find_child("soundproof"));
  window.sms_triggers = read_sms_triggers(block.find_child("smstriggers"));
  return window;
}

InteriorDetails::Seat read_seat(const TextBlock& block) {
  InteriorDetails::Seat seat;
  seat.position = esd_vec3(block.find_child("position"));
  // Both points fall back to the seat's position, which must therefore be read before them.
  seat.pos1 = point_or(block, "pos1", seat.position);
  seat.pos2 = point_or(block, "pos2", seat.position);
  seat.radius = esd_number(block.find_child("radius"), 0, 3.0f);
  seat.area = esd_vec4(block.find_child("area"));
  seat.head_out_window = esd_text(block.find_child("headoutwindow"), 0);
  return seat;
}

InteriorDetails::Chair read_chair(const TextBlock& block) {
  InteriorDetails::Chair chair;
  chair.position = esd_vec3(block.find_child("position"));
  chair.pos1 = point_or(block, "pos1", chair.position);
  // The second and third points fall back to pos1 and not to the position. With only a position P,
  // all three become P; with pos1 at A and no others, pos2 and pos3 become A. The order of these
  // reads matters for that reason.
  chair.pos2 = point_or(block, "pos2", chair.pos1);
  chair.pos3 = point_or(block, "pos3", chair.pos1);
  chair.radius = esd_number(block.find_child("radius"), 0, 1.5f);
  chair.skip = esd_text(block.find_child("skip"), 0);
  chair.head_out_window = esd_text(block.find_child("headoutwindow"), 0);
  return chair;
}

// Finds one list block by a breadth-first search under info and calls use for its direct children
// of the given name, in file order. Children of another name are passed over, and a missing list
// leads to no calls.
template <typename Use>
void for_each_item(const TextBlock& info, std::string_view list, std::string_view item, Use use) {
  const TextBlock* block = info.find_breadth_first(list);
  if (!block) return;
  for (const TextBlock& child : block->children)
    if (child.name == item) use(child);
}

}  // namespace

// Appends to the lists in details and does not clear them, so it should run once per record. When
// the geometry block is missing, the record is left as it was.
void read_interior_geometry(const TextBlock& esd_interior, InteriorDetails& details) {
  const TextBlock* info = esd_interior.find_breadth_first("interiorgeometryinfo");
  if (!info) return;
  for_each_item(*info, "interiorareas", "interiorarea",
                [&](const TextBlock& b) { details.areas.push_back(read_area(b)); });
  if (const TextBlock* nodes = info->find_breadth_first("exteriornodes"))
    for (std::size_t i = 1; i < nodes->values.size(); ++i) details.exterior_nodes.push_back(nodes->values[i]);
  for_each_item(*info, "interiorplanes", "interiorplane",
                [&](const TextBlock& b) { details.planes.push_back(read_interior_plane(&b)); });
  for_each_item(*info, "interiordoors", "interiordoor", [&](const TextBlock& b) {
    // Goes up with each door appended below, so it counts the blocks read and not a number stated
    // in the file.
    ++details.interior_door_count;
    details.doors.push_back(read_door(b));
  });
  for_each_item(*info, "interiorwindows", "interiorwindow",
                [&](const TextBlock& b) { details.windows.push_back(read_window(b)); });
  for_each_item(*info, "interiorseats", "interiorseat",
                [&](const TextBlock& b) { details.seats.push_back(read_seat(b)); });
  for_each_item(*info, "interiorchairs", "chair",
                [&](const TextBlock& b) { details.chairs.push_back(read_chair(b)); });
}

}  // namespace tarvelo::formats
