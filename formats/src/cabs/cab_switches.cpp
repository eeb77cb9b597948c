// Switches of a cab and the links between them.
#include "tarvelo/formats/cabs/cab_interior.h"

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {

InteriorDetails::Switch parse_esd_switch(const TextBlock& block) {
  InteriorDetails::Switch s;
  s.id = esd_int(block.find_child("id"), 0, 0);
  s.name = esd_text(block.find_child("name"), 0);
  s.hint = esd_text(block.find_child("hint"), 0);
  if (const TextBlock* hints = block.find_child("statehints"))
    for (std::size_t i = 1; i < hints->values.size(); ++i) s.state_hints.push_back(hints->values[i]);
  s.position = esd_vec3(block.find_child("position"));
  s.radius = esd_number(block.find_child("radius"), 0, 0);
  if (const TextBlock* states = block.find_child("states")) {
    if (!states->values.empty()) {
      const float count = esd_number(states, 0, 0);
      // The count ends up at least 1, so state 0 exists for the reset below.
      s.state_count = saturate_to_i32(count >= 1.0f ? count : 1.0f);  // also turns nan into 1
    }
    s.initial_state = saturate_to_i32(esd_number(states, 1, 0));
    // Relies on state_count being set already. The unsigned casts let one comparison catch both
    // ends: with 3 states, 2 is kept, 3 is reset to 0, and -1 turns into 4294967295 and is reset
    // too.
    if (static_cast<std::uint32_t>(s.initial_state) >= static_cast<std::uint32_t>(s.state_count))
      s.initial_state = 0;
  }
  s.fixed_state = esd_int(block.find_child("fixedstate"), 0, 0);
  s.flags = parse_esd_flag_words(esd_joined_text(block.find_child("flags")));
  // Takes the whole list with value 0 included, unlike the state hints above, which start at value
  // 1.
  if (const TextBlock* keys = block.find_child("assignkey")) s.assign_keys = keys->values;
  s.anim_time = esd_number(block.find_child("animtime"), 0, 0);
  const TextBlock* precision = block.find_child("switchprecision");
  s.switch_precision = {esd_number(precision, 0, 0), esd_number(precision, 1, 0)};
  s.parent_object = esd_int(block.find_child("parentobject"), 0, -1);
  return s;
}

// Searches in order, so the first of several switches with the same id wins. The pointer leads
// into the switches vector and must not be kept across a change to it.
const InteriorDetails::Switch* InteriorDetails::find_item(std::int32_t id) const {
  for (const Switch& s : switches)
    if (s.id == id) return &s;
  return nullptr;
}

// Follows parent_object from switch to switch and returns the last id reached. If 5 points to 7
// and 7 has parent -1, the result is 7. An id that no switch has is returned as it is, so the
// result need not name a switch.
std::int32_t InteriorDetails::resolve_link(std::int32_t id) const {
  std::int32_t current = id;
  for (int hops = 0;;) {
    const Switch* s = find_item(current);
    if (!s) return current;
    const std::int32_t next = s->parent_object;
    if (next < 0 || next == current) return current;
    current = next;
    // Ends a chain that loops. With 1 and 2 pointing to each other, a start at 1 stops after 16
    // hops and returns 1.
    if (++hops > 15) return current;
  }
}

}  // namespace tarvelo::formats
