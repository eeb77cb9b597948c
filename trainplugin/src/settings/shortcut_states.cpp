/*
 * Translates the shortcut key frames of a cab's extended animations into switch states. The cab's
 * shape is loaded to find the frame range of the animation node with the same name; that range,
 * divided by the switch's state count, gives the frames per state. Animation node, shape node and
 * switch are matched by lower-case name.
 */
#include <algorithm>
#include <bit>
#include <limits>

#include <tarvelo/core/utf8.h>
#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_file.h>
#include <tarvelo/formats/stock/repaint.h>

#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

std::optional<core::VirtualPath> cab_shape(const core::Vfs& vfs, const core::VirtualPath& cab_path) {
  // A repaint only names the shape it changes, so the path is followed one step, relative to the
  // repaint's own folder.
  if (core::to_lower_utf8(cab_path.extension()) != ".repaint") return cab_path;
  const auto text = vfs.read(cab_path);
  if (!text) return std::nullopt;
  const formats::Repaint repaint = formats::parse_repaint(*text);
  if (repaint.shape.empty()) return std::nullopt;
  return cab_path.parent().join(repaint.shape);
}

}  // namespace

void fill_shortcut_states(const core::Vfs& vfs, const core::VirtualPath& cab_path,
                          const formats::InteriorDetails& cab, std::vector<dllhost::CabSwitch>& switches) {
  // Checked first, because loading and parsing the shape is wasted work for a cab without such
  // animations.
  if (cab.extended_animations.empty()) return;
  const auto shape_path = cab_shape(vfs, cab_path);
  if (!shape_path) return;
  const formats::ShapeBytes bytes = formats::load_shape_file(vfs, *shape_path);
  if (!bytes.ok) return;
  const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);
  if (!shape.error.empty() || shape.vertices.empty() || shape.indices.empty() || shape.draws.empty()) return;
  for (const formats::InteriorDetails::ExtendedAnimation& node : cab.extended_animations) {
    const std::string name = core::to_lower_utf8(node.name);
    // An inverted range marks "no key seen yet". If no node matches or none has keys, low stays
    // above high and the animation is skipped below.
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max(), high = 0;
    for (const formats::ShapeAnimation& animation : shape.animations)
      for (const formats::ShapeAnimNode& shape_node : animation.nodes) {
        if (core::to_lower_utf8(shape_node.name) != name) continue;
        for (const auto& key : shape_node.position_keys)
          low = std::min(low, key.frame), high = std::max(high, key.frame);
        for (const auto& key : shape_node.rotation_keys)
          low = std::min(low, key.frame), high = std::max(high, key.frame);
      }
    if (low > high) continue;
    for (dllhost::CabSwitch& s : switches) {
      if (s.state_count < 2 || core::to_lower_utf8(utf16_to_utf8(s.name)) != name) continue;
      // With frames 0 to 100 and 5 states, a step is 25 frames. Fewer than two states were
      // excluded above, which keeps the divisor from being zero; a step of 0 would divide by zero
      // below.
      const std::uint32_t step = (high - low) / (s.state_count - 1);
      if (step == 0) continue;
      const float extra = (s.flags & 2) ? 1.0f : 0.0f;
      for (const std::vector<std::uint16_t>& shortcut : node.shortcuts) {
        std::vector<std::uint32_t>& states = s.shortcut_states.emplace_back();
        for (std::uint16_t key : shortcut)
          states.push_back(std::bit_cast<std::uint32_t>(
              static_cast<float>((static_cast<std::int64_t>(key) - low) / static_cast<std::int64_t>(step)) +
              extra));
      }
    }
  }
}

}  // namespace tarvelo::trainplugin
