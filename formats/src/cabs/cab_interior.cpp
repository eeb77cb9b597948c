// The ESD_Interior block: the parts that are neither displays nor geometry.
#include "tarvelo/formats/cabs/cab_interior.h"

#include "cab_geometry.h"
#include "tarvelo/formats/cabs/cab_controls.h"
#include "tarvelo/formats/sound/esd_text.h"
#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tarvelo::formats {
namespace {

// A shortcut list: a count, then frame numbers; lists of fewer than two frames mean nothing.
std::optional<std::vector<std::uint16_t>> read_shortcut(const TextBlock& block) {
  std::vector<std::uint16_t> frames;
  if (block.values.empty()) return std::nullopt;
  // Value 0 limits how many frames are taken, and a negative count means no limit. For "3 10 5 20
  // 7" the frames 10, 5 and 20 are taken and 7 is ignored. A count larger than the list simply
  // stops at the last value.
  const std::int32_t count = saturate_to_i32(esd_number(&block, 0, 0));
  for (std::size_t i = 1; i < block.values.size(); ++i) {
    if (count >= 0 && frames.size() >= static_cast<std::size_t>(count)) break;
    frames.push_back(static_cast<std::uint16_t>(saturate_to_i32(esd_number(&block, i, 0))));
  }
  // Tested after the limit is applied, so a count of 1 rejects the list even if more frames
  // follow.
  if (frames.size() < 2) return std::nullopt;
  // The order in the file is lost here: 10, 5, 20 comes out as 5, 10, 20. Equal frames are kept.
  std::sort(frames.begin(), frames.end());
  return frames;
}

// Searches from the root of the file, so the animation block need not lie inside ESD_Interior. A
// node is kept only if it has a name and at least one shortcut that read_shortcut accepts.
void read_extended_animations(const TextBlock& root, InteriorDetails& details) {
  const TextBlock* extended = root.find_depth_first("esd_extended_animation");
  if (!extended) return;
  for (const TextBlock& node : extended->children) {
    if (node.name != "animationnode") continue;
    InteriorDetails::ExtendedAnimation animation;
    animation.name = esd_text(node.find_child("name"), 0);
    if (animation.name.empty()) continue;
    for (const TextBlock& shortcut : node.children) {
      if (shortcut.name != "shortcut") continue;
      if (auto frames = read_shortcut(shortcut)) animation.shortcuts.push_back(std::move(*frames));
    }
    if (!animation.shortcuts.empty()) details.extended_animations.push_back(std::move(animation));
  }
}

InteriorDetails::LightSource read_light_source(const TextBlock& block) {
  InteriorDetails::LightSource light;
  light.name = esd_text(block.find_child("name"), 0);
  light.position = esd_vec3(block.find_child("position"));
  light.points_to = esd_vec3(block.find_child("pointsto"));
  const TextBlock* radius = block.find_child("radius");
  light.radius = {esd_number(radius, 0, 0), esd_number(radius, 1, 0)};
  light.spot_exponent = esd_number(block.find_child("spotexponent"), 0, 0);
  light.colour = esd_hex(block.find_child("colour"), 0);
  const TextBlock* fade = block.find_child("lightfade");
  light.light_fade = {esd_number(fade, 0, 0), esd_number(fade, 1, 0)};
  light.flags = esd_joined_text(block.find_child("flags"));
  light.global_id = esd_uint(block.find_child("globalid"), 0);
  light.source_radius = esd_number(block.find_child("sourceradius"), 0, 0);
  // The three numbers are taken together or not at all. "0 0.5 2" is stored, while "0 0 2" fails
  // the test on b and leaves all three at the defaults of the record. NaN in either of the first
  // two fails as well.
  if (const TextBlock* attenuation = block.find_child("attenuation")) {
    const float a = esd_number(attenuation, 0, 0);
    const float b = esd_number(attenuation, 1, 0);
    if (a >= 0 && b > 0) {
      light.attenuation_a = a;
      light.attenuation_b = b;
      light.attenuation_c = esd_number(attenuation, 2, 0);
    }
  }
  light.auto_when_world_lit = esd_number(block.find_child("autowhenworldlit"), 0, 0);
  return light;
}

void read_signalization(const TextBlock& block, InteriorDetails& details) {
  // Set before any child is read, so an empty signalization block still counts as present.
  details.has_signalization = true;
  details.block_check_ahead = esd_uint(block.find_child("blockcheckahead"), 0);
  if (const TextBlock* lights = block.find_child("signallights"))
    for (const TextBlock& light : lights->children)
      if (light.name == "light") details.signal_lights.push_back(esd_text(&light, 0));
  if (const TextBlock* aspects = block.find_child("signalaspects")) {
    for (const TextBlock& aspect : aspects->children) {
      if (aspect.name != "aspect") continue;
      // An aspect without values still adds an empty list, which keeps the index in signal_aspects
      // equal to the aspect's place among the aspects of the file.
      std::vector<std::uint32_t> list;
      if (!aspect.values.empty()) {
        const std::uint64_t count = esd_unsigned(aspect.values[0]);
        // Value 0 is the count, hence the start at 1 and the inclusive limit: "2 5 6 7" gives 5
        // and 6. The test on the size comes first and stops a count that exceeds the values
        // present.
        for (std::size_t i = 1; i < aspect.values.size() && i <= count; ++i)
          list.push_back(esd_unsigned(aspect.values[i]));
      }
      details.signal_aspects.push_back(std::move(list));
    }
  }
  details.signalization_scripted = esd_number(block.find_child("signalizationscripted"), 0, 0) != 0;
}

}  // namespace

// Turns the bytes of one file into a full record. Undecodable text or a missing ESD_Interior block
// ends the work early with details.error set; other blocks are optional, and their absence is not
// reported.
InteriorDetails parse_esd_interior(std::string_view bytes) {
  InteriorDetails details;
  std::optional<std::string> text = read_text_cp1251(bytes, &details.error);
  if (!text) return details;
  TextBlock root;
  parse_text_blocks(*text, root);
  const TextBlock* interior = root.find_depth_first("esd_interior");
  if (!interior) {
    details.error = "no ESD_Interior block";
    return details;
  }
  // Placed after the check above, so a file without ESD_Interior yields no extended animations
  // even if it contains them.
  read_extended_animations(root, details);

  if (const TextBlock* switches = interior->find_child("switches")) {
    // This is the number the file states and it may differ from switches.size(). Use the size of
    // the vector for loops and indexing; the same goes for display_count and displays.
    details.switch_count = esd_uint(switches, 0);
    for_each_named(switches, "switch",
                   [&](const TextBlock& b) { details.switches.push_back(parse_esd_switch(b)); });
  }
  if (const TextBlock* displays = interior->find_child("displays")) {
    details.display_count = esd_uint(displays, 0);
    for_each_named(displays, "display",
                   [&](const TextBlock& b) { details.displays.push_back(parse_esd_display(b)); });
    // Must follow the loop that reads the displays, because a copy may name a screen that stands
    // later in the list. The result counts the copies refused because of the size limits.
    details.skipped_screen_copies = apply_screen_copies(details.displays);
  }
  for_each_named(interior->find_child("lightsources"), "lightsource",
                 [&](const TextBlock& b) { details.light_sources.push_back(read_light_source(b)); });
  for_each_named(interior->find_child("texturechanges"), "change", [&](const TextBlock& b) {
    details.texture_changes.push_back({esd_uint(&b, 0), esd_text(&b, 1), esd_uint(&b, 2), esd_uint(&b, 3)});
  });
  for_each_named(interior->find_child("animations"), "animnode",
                 [&](const TextBlock& b) { details.animations.push_back(parse_animation_node(b)); });
  if (const TextBlock* signalization = interior->find_child("locomotivesignalization"))
    read_signalization(*signalization, details);
  // Receives the interior block and not the root, so geometry outside ESD_Interior is not picked
  // up.
  read_interior_geometry(*interior, details);
  return details;
}

// A prefix test that ignores case: "Wagon_01" and "WAGONS" pass, "wag" does not.
bool is_wagon_object_name(std::string_view name) {
  constexpr std::string_view kWagon = "wagon";
  // Keeps name[i] within range in the loop below.
  if (name.size() < kWagon.size()) return false;
  // The name goes through unsigned char because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (std::size_t i = 0; i < kWagon.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kWagon[i]) return false;
  return true;
}

}  // namespace tarvelo::formats
