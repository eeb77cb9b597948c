/*
 * Surveys the shapes that a network's junction nodes use and prints how their animations are
 * built. Junctions are reduced to a set of distinct file names, each shape is loaded once from
 * GLOBAL/SHAPES, and shapes with the same description are counted together. The survey only
 * informs: nothing here reports a failure.
 */
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/track_check.h"

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace tarvelo::tools {

namespace {

// Tells whether the rotation ends where it began, as with x going 0, 0.1, 0. Fewer than three keys
// never count, since a single key would be compared with itself.
bool returns_to_first_key(const formats::ShapeAnimNode& node) {
  const auto& keys = node.rotation_keys;
  if (keys.size() < 3) return false;
  const formats::ShapeQuaternion& a = keys.front().rotation;
  const formats::ShapeQuaternion& b = keys.back().rotation;
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 0.0001f;
}

// Only the first animation is described. The text doubles as the grouping key in
// check_switch_shapes, so any detail added here splits the groups further.
std::string describe_animation(const formats::ShapeModel& model) {
  if (model.animations.empty()) return "no animation";
  const formats::ShapeAnimation& first = model.animations.front();
  std::string text = std::to_string(first.frame_count) + " frames, " + std::to_string(first.nodes.size()) +
                     " animated nodes";
  bool closed = false;
  bool unbound = false;
  // One node is enough to set either flag for the whole shape.
  for (const formats::ShapeAnimNode& node : first.nodes) {
    closed = closed || returns_to_first_key(node);
    unbound = unbound || node.matrix < 0;
  }
  if (closed) text += ", last key = first";
  if (unbound) text += ", unbound nodes";
  return text;
}

}  // namespace

void check_switch_shapes(const core::Vfs& vfs, const simulation::TrackNetwork& network, std::ostream& out) {
  std::set<std::string> names;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (node && node->kind == formats::kTrackJunctionNode && node->shape)
      names.insert(node->shape->file_name);
  }
  uint64_t not_loadable = 0;
  std::map<std::string, uint64_t> descriptions;
  for (const std::string& name : names) {
    const auto path = core::VirtualPath::parse("GLOBAL/SHAPES/" + name);
    const formats::ShapeBytes bytes = path ? formats::load_shape_file(vfs, *path) : formats::ShapeBytes{};
    // A name that does not parse as a path ends up here too, as default bytes.
    if (!bytes.ok) {
      ++not_loadable;
      continue;
    }
    ++descriptions[describe_animation(formats::parse_binary_shape(bytes.body))];
  }
  out << "  switch shapes: " << names.size() << " (" << not_loadable << " not loadable)\n";
  for (const auto& [text, count] : descriptions) out << "    " << count << " x " << text << '\n';
}

}  // namespace tarvelo::tools
