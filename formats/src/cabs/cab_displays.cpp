// Cab displays and the screens of screen displays.
#include "tarvelo/formats/cabs/cab_controls.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// Any other word gives 0, which kind_flag turns into its default bit.
std::uint8_t display_kind(std::string_view word) {
  const std::string lower = lower_copy(word);
  if (lower == "arrow") return 1;
  if (lower == "display") return 2;
  if (lower == "screen") return 3;
  return 0;
}

// Gives exactly one bit per kind, which parse_esd_display merges with the flags written in the
// file.
std::uint32_t kind_flag(std::uint8_t kind) {
  switch (kind) {
    case 1:
      return 0x100;
    case 2:
      return 0x400;
    case 3:
      return 0x800;
    default:
      return 0x200;
  }
}

std::int32_t count_named(const TextBlock* block, std::string_view name) {
  std::int32_t n = 0;
  if (!block) return n;
  for (const TextBlock& child : block->children)
    if (child.name == name) ++n;
  return n;
}

}  // namespace

// The kind must be known before the flags and the screen are read, since both depend on it.
InteriorDetails::Display parse_esd_display(const TextBlock& block) {
  InteriorDetails::Display d;
  d.id = esd_int(block.find_child("id"), 0, 0);
  d.name = esd_text(block.find_child("name"), 0);
  d.hint = esd_text(block.find_child("hint"), 0);
  d.position = esd_vec3(block.find_child("position"));
  d.radius = esd_number(block.find_child("radius"), 0, 0);
  d.kind = display_kind(esd_text(block.find_child("displaytype"), 0));
  d.flags = parse_esd_flag_words(esd_joined_text(block.find_child("flags"))) | kind_flag(d.kind);
  d.value_range = esd_vec4(block.find_child("valuesrange"));
  d.granularity = esd_number(block.find_child("granularity"), 0, 0);
  d.initial_state = esd_int(block.find_child("initialstate"), 0, 0);
  d.anim_speed = esd_number(block.find_child("animspeed"), 0, 0);
  const TextBlock* screen = block.find_child("displayscreen");
  // Counts the child blocks themselves, for every kind of display. It can exceed the controls
  // kept, because parse_esd_screen also obeys the declared limit.
  if (screen) d.subobject_count = count_named(screen->find_child("subobjects"), "subobject");
  if (screen && d.kind == 3) d.screen = parse_esd_screen(*screen);
  if (const TextBlock* fade = block.find_child("displayfade"))
    d.display_fade = {std::max(0.0f, esd_number(fade, 0, 0)), esd_number(fade, 1, 0)};
  if (const TextBlock* nodes = block.find_child("statenodes"); nodes && nodes->values.size() >= 2) {
    // Value 0 is the wanted count and the names follow: a count of 2 with three names keeps the
    // first two. A negative count becomes 0 and keeps none, unlike the texture list of a control.
    const auto wanted = static_cast<std::size_t>(std::max(0, esd_int(nodes, 0, 0)));
    for (std::size_t i = 1; i < nodes->values.size() && d.state_nodes.size() < wanted; ++i)
      d.state_nodes.push_back(nodes->values[i]);
  }
  return d;
}

InteriorDetails::Screen parse_esd_screen(const TextBlock& block) {
  InteriorDetails::Screen s;
  const TextBlock* top_left = block.find_child("topleft");
  const TextBlock* top_right = block.find_child("topright");
  const TextBlock* bottom_right = block.find_child("bottomright");
  // All three corners are required; if one is missing, the screen is returned before has_screen is
  // set, with no controls or copies.
  if (!top_left || !top_right || !bottom_right) return s;
  s.top_left = esd_vec3(top_left);
  s.top_right = esd_vec3(top_right);
  s.bottom_right = esd_vec3(bottom_right);
  s.has_screen = true;
  if (const TextBlock* reference = block.find_child("referencescreen")) {
    s.reference_screen = esd_int(reference, 0, 0);
    // A screen that refers to another ends here, so its own subobjects and copies are not read.
    return s;
  }
  if (const TextBlock* objects = block.find_child("subobjects")) {
    const std::int32_t limit = esd_int(objects, 0, 0);
    for (const TextBlock& child : objects->children) {
      // The limit counts controls kept, so children with other names do not use it up. A negative
      // limit means no cap, and 0 keeps none.
      if (limit >= 0 && s.controls.size() >= static_cast<std::size_t>(limit)) break;
      if (child.name == "subobject") s.controls.push_back(parse_interior_control(child));
    }
  }
  // Copies are only recorded here, in file order. apply_screen_copies carries them out later,
  // because a source screen may belong to a display that has not been read yet.
  for (const TextBlock& child : block.children) {
    if (child.name != "copysubobjects") continue;
    const TextBlock* screen_id = child.find_child("screenid");
    if (!screen_id) continue;
    InteriorDetails::ScreenCopy copy;
    copy.screen_id = esd_int(screen_id, 0, -1);
    copy.start_from = esd_uint(child.find_child("startfrom"), 0);
    // An object_count of 0 makes apply_screen_copies take everything from start_from onward.
    copy.object_count = esd_uint(child.find_child("numobjects"), 0);
    // A negative position makes apply_screen_copies append at the end.
    copy.insert_before = esd_int(child.find_child("insertbefore"), 0, -1);
    s.copies.push_back(copy);
  }
  return s;
}

}  // namespace tarvelo::formats
