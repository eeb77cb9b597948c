// Exterior details of a car.
#include "tarvelo/formats/stock/exterior_details.h"

#include "tarvelo/formats/sound/esd_text.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {
namespace {

// Gives exactly two names in lower case, so that connections can be compared whatever case the
// file uses. Callers pass the result of find_child unchecked, so block may be null.
std::array<std::string, 2> lower_connects(const TextBlock* block) {
  return {lower_copy(esd_text(block, 0)), lower_copy(esd_text(block, 1))};
}

// Reads one door. has_position and has_plane record that the block was there, not what it held: a
// position written as three zeros still sets its flag.
ExteriorDetails::Door read_door(const TextBlock& block) {
  ExteriorDetails::Door door;
  door.name = esd_text(block.find_child("name"), 0);
  door.connects = lower_connects(block.find_child("connects"));
  const TextBlock* position = block.find_child("position");
  door.position = esd_vec3(position);
  door.has_position = position != nullptr;
  door.radius = esd_number(block.find_child("radius"), 0, 2.0f);
  const TextBlock* plane = block.find_child("interiorplane");
  door.plane = read_interior_plane(plane);
  door.has_plane = plane != nullptr;
  door.trajectory = read_trajectory(block.find_child("trajectory"));
  door.anim_time = esd_number(block.find_child("animtime"), 0, 1.0f);
  door.global_id = esd_int(block.find_child("globalid"), 0, 0);
  // Without this block the door keeps the initial value of can_be_opened. With it, a number other
  // than 0 means that the door opens.
  if (const TextBlock* openable = block.find_child("canbeopened"))
    door.can_be_opened = esd_number(openable, 0, 1) != 0;
  door.parent_object = esd_int(block.find_child("parentobject"), 0, -1);
  return door;
}

// The first six values are taken as numbers by position, and flag words count only from the
// seventh on. For example `0 0 1 1 2 0 Exit` sets exit, the case of the word being ignored.
// Unknown words are passed over.
ExteriorDetails::Plane read_plane(const TextBlock& block) {
  ExteriorDetails::Plane plane;
  for (std::size_t i = 0; i < 6; ++i) plane.numbers[i] = esd_number(&block, i, 0);
  for (std::size_t i = 6; i < block.values.size(); ++i) {
    const std::string word = lower_copy(block.values[i]);
    if (word == "exit")
      plane.exit = true;
    else if (word == "wagon_front")
      plane.wagon_front = true;
    else if (word == "wagon_back")
      plane.wagon_back = true;
  }
  return plane;
}

// The number only when the whole value is one; anything else reads 0.
float whole_value(std::string_view value) {
  std::size_t used = 0;
  const double v = c_strtod(value, &used);
  // For "12s" only two of three characters belong to the number, so the result is 0 and not 12.
  return used == value.size() ? narrow_to_float(v) : 0.0f;
}

// The name of the block itself is the name of the object; there is no separate name property.
ExteriorDetails::WagonObject read_wagon_object(const TextBlock& block) {
  ExteriorDetails::WagonObject object;
  object.name = block.name;
  // The first value is skipped and the list is as long as the values after it: `2 a b` gives a and
  // b.
  if (const TextBlock* nodes = block.find_child("childnodes"))
    for (std::size_t i = 1; i < nodes->values.size(); ++i) object.child_nodes.push_back(nodes->values[i]);
  object.state_count = esd_int(block.find_child("numstates"), 0, 2);
  object.first_state_invisible = esd_number(block.find_child("firststateinvisible"), 0, 0) != 0;
  // The first value is skipped here too. A frame that is not a number stays in the list as 0, so
  // the later frames keep their places.
  if (const TextBlock* frames = block.find_child("statekeyframes"))
    for (std::size_t i = 1; i < frames->values.size(); ++i)
      object.state_key_frames.push_back(whole_value(frames->values[i]));
  object.anim_time = esd_number(block.find_child("animtime"), 0, 0);
  return object;
}

}  // namespace

// Returns empty details when the text cannot be decoded or has no esd_exterior_details block. The
// block pointers used below point into root, which therefore has to outlive them; the results are
// separate objects.
ExteriorDetails parse_esd_exterior_details(std::string_view bytes) {
  ExteriorDetails details;
  std::optional<std::string> text = read_text_cp1251(bytes, nullptr);
  if (!text) return details;
  TextBlock root;
  parse_text_blocks(*text, root);
  const TextBlock* exterior = root.find_depth_first("esd_exterior_details");
  if (!exterior) return details;
  for_each_named(exterior->find_child("animations"), "animnode",
                 [&](const TextBlock& b) { details.animations.push_back(parse_animation_node(b)); });
  // doors and door_names grow together, so an index is good for both.
  for_each_named(exterior->find_child("exteriordoors"), "exteriordoor", [&](const TextBlock& b) {
    details.doors.push_back(read_door(b));
    details.door_names.push_back(details.doors.back().name);
  });
  // The braces fill the ladder by position: connects, position, radius, trajectory. Changing the
  // order of those fields means changing this list.
  for_each_named(exterior->find_child("exteriorladders"), "exteriorladder", [&](const TextBlock& b) {
    const TextBlock* radius = b.find_child("radius");
    details.ladders.push_back({lower_connects(b.find_child("connects")), esd_vec3(b.find_child("position")),
                               esd_number(radius, 0, 0), read_trajectory(b.find_child("trajectory"))});
  });
  for_each_named(exterior->find_child("exteriorplanes"), "exteriorplane",
                 [&](const TextBlock& b) { details.planes.push_back(read_plane(b)); });
  for_each_named(exterior->find_child("exteriorledges"), "exteriorledge", [&](const TextBlock& b) {
    details.ledges.push_back(read_trajectory(b.find_child("trajectory")));
  });
  // Children of any name are taken here, unlike the lists above, because the name of the child
  // identifies the object.
  if (const TextBlock* objects = exterior->find_child("wagonobjects"))
    for (const TextBlock& child : objects->children)
      details.wagon_objects.push_back(read_wagon_object(child));
  return details;
}

}  // namespace tarvelo::formats
