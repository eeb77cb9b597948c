/*
 * Draws track geometry and track state over the scene. Static lines (centre lines, node markers,
 * item posts) are built from the network relative to the current origin and handed to the line
 * renderer once per attach or origin change, while the set branches of nearby junctions are
 * rebuilt on each visible draw. Labels and platform strokes are appended to lists the caller owns,
 * independently of the visible flag. The flag is loaded in the constructor and saved on each
 * toggle, and the line renderer exists only between a successful attach and the next detach.
 */
#include "tarvelo/viewer/scenes/labels/track_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {
namespace {

using formats::TrackItemKind;

// Unpacks lowest byte first, so 0x80402010 becomes {0x10, 0x20, 0x40, 0x80}.
std::array<std::uint8_t, 4> bytes(std::uint32_t colour) {
  return {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16),
          std::uint8_t(colour >> 24)};
}

// The vertex list is read as pairs: each line takes two vertices and no vertex is shared, so a
// polyline repeats its inner points.
[[gnu::always_inline]] inline void add_line(std::vector<renderer::OverlayVertex>& out, const glm::vec3& a,
                                            const glm::vec3& b, std::uint32_t colour) {
  out.push_back({a, bytes(colour)});
  out.push_back({b, bytes(colour)});
}

// The stroke starts at track_marker_base above the point, the same lift the centre line gets, so
// posts stand on the drawn line and not on the raw track position.
void add_marker(std::vector<renderer::OverlayVertex>& out, const glm::vec3& at, float height,
                std::uint32_t colour) {
  add_line(out, at + glm::vec3(0, track_marker_base, 0), at + glm::vec3(0, track_marker_base + height, 0),
           colour);
}

struct ItemMarker {
  std::uint32_t colour;
  float height;
};

// Heights are in metres and are repeated as text in the panel's legend, so a change here needs one
// there. Kinds without a marker give nullopt and the caller skips them.
std::optional<ItemMarker> item_marker(TrackItemKind kind) {
  switch (kind) {
    case TrackItemKind::Signal:
      return ItemMarker{track_colours::signal, 5.0f};
    case TrackItemKind::SpeedPost:
      return ItemMarker{track_colours::speed_post, 3.0f};
    case TrackItemKind::Platform:
      return ItemMarker{track_colours::platform, 2.0f};
    case TrackItemKind::Siding:
      return ItemMarker{track_colours::siding, 2.0f};
    case TrackItemKind::LevelCrossing:
      return ItemMarker{track_colours::level_crossing, 2.0f};
    case TrackItemKind::Crossover:
      return ItemMarker{track_colours::crossover, 2.0f};
    default:
      return std::nullopt;
  }
}

// An empty path selects the shared settings store, any other path that one file. Toggle makes the
// same choice when saving, so a value is read back from where it was written.
std::optional<std::string> stored_setting(const std::filesystem::path& file, std::string_view key) {
  if (file.empty()) return read_setting(key);
  const SettingsMap settings = load_settings_file(file);
  const auto it = settings.find(std::string(key));
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

}  // namespace

TrackOverlay::TrackOverlay(std::unique_ptr<simulation::TrackNetwork> network,
                           const formats::RoutePosition& origin, std::filesystem::path settings_file)
    : network_(std::move(network)), origin_(origin), settings_file_(std::move(settings_file)) {
  // Measured once here, since the panel shows these figures every frame. It reads network_, which
  // the initialiser list has already filled.
  joints_ = network_->joint_gaps(3);
  // Exactly "1" shows the lines; a missing key or any other text leaves them hidden.
  visible_ = stored_setting(settings_file_, "track_lines").value_or("0") == "1";
}

TrackOverlay::~TrackOverlay() { lines_.reset(); }

glm::vec3 TrackOverlay::local(const simulation::WorldPose& pose) const {
  return renderer::local_position(pose.position(), origin_);
}

// A renderer that does not become ready is dropped again, so a non-null lines_ means a usable one
// for draw and set_origin.
void TrackOverlay::attach(WGPUDevice device, WGPUTextureFormat format) {
  lines_ = std::make_unique<renderer::OverlayLines>(device, format);
  if (!lines_->is_ready()) {
    lines_.reset();
    return;
  }
  rebuild_lines();
}

// Needs a non-null lines_, which both callers make sure of. The member vector keeps its capacity
// between rebuilds.
void TrackOverlay::rebuild_lines() {
  build_static_lines(static_vertices_);
  lines_->set_lines(static_vertices_);
}

void TrackOverlay::detach() { lines_.reset(); }

// The static vertices have the old origin baked in, so they must be rebuilt. Branch lines and
// labels read origin_ on each call and need nothing here.
void TrackOverlay::set_origin(const formats::RoutePosition& origin) {
  origin_ = origin;
  if (lines_) rebuild_lines();
}

void TrackOverlay::toggle() {
  visible_ = !visible_;
  const char* value = visible_ ? "1" : "0";
  if (settings_file_.empty())
    save_setting("track_lines", value);
  else
    save_setting_in(settings_file_, "track_lines", value);
}

// Moves the blades of junctions that junction_frame has already met; others have no entry and
// start at their target when first asked for.
void TrackOverlay::update(const SceneInput& input, float dt) {
  if (scene_actions(input)[SceneAction::track_lines]) toggle();
  // Blades run at 30 frames a second between frame 0 and frame 1. With dt = 1/60 the step is 0.5,
  // so a full throw takes two updates.
  const float step = dt * 30.0f;
  for (auto& [node, frame] : blades_) {
    const simulation::JunctionState* state = network_->junction(std::uint32_t(node));
    if (!state) continue;
    const float target = state->branch != state->main_branch ? 1.0f : 0.0f;
    // The min and max stop the blade at its target, so a long dt cannot overshoot, and a blade
    // already there stays put.
    frame = frame < target ? std::min(target, frame + step) : std::max(target, frame - step);
  }
}

std::optional<float> TrackOverlay::junction_frame(const renderer::LoadedObject& object) {
  // The uid is cast to unsigned below, where a negative one would turn into a large, unrelated id.
  if (object.kind != 1 || object.uid < 0) return std::nullopt;
  const auto node =
      network_->junction_for_shape(object.world_tile_x, object.world_tile_z, std::uint32_t(object.uid));
  if (!node) return std::nullopt;
  const simulation::JunctionState* state = network_->junction(*node);
  if (!state) return std::nullopt;
  // First seen at its current target, so a junction already thrown does not swing.
  const auto [it, added] =
      blades_.try_emplace(std::int32_t(*node), state->branch != state->main_branch ? 1.0f : 0.0f);
  return it->second;
}

std::vector<renderer::OverlayVertex> TrackOverlay::static_lines() const {
  std::vector<renderer::OverlayVertex> out;
  build_static_lines(out);
  return out;
}

// Replaces the contents of out. Serves both the renderer's buffer and static_lines, so both hold
// the same vertices.
void TrackOverlay::build_static_lines(std::vector<renderer::OverlayVertex>& out) const {
  out.clear();
  const simulation::TrackNetwork& net = *network_;
  // An estimate that only saves reallocations. A 100 m node with one section and two items
  // reserves 2 * 3 + 40 + 4 = 50 vertices and fills at most 44. The clamp to 0..1e9 keeps a
  // negative, huge or NaN length from making the cast to size_t undefined.
  size_t expected = 0;
  for (const simulation::NetworkNode& node : net.nodes())
    expected += 2 * (node.items.size() + 1) + size_t(std::max(0.0, std::min(node.length, 1.0e9)) / 5.0) * 2 +
                4 * node.sections.size();
  out.reserve(expected);
  const auto& items = net.database().items;
  const glm::vec3 lift(0, track_marker_base, 0);
  // Slot 0 is not a real node; the panel's count and platform_labels leave it out as well.
  for (std::uint32_t index = 1; index < net.node_count(); ++index) {
    const simulation::NetworkNode* node = net.node(index);
    if (!node) continue;
    // A node that is not a vector node is a single point: junctions get a 3 m post, anything else
    // a 2 m end-of-track post.
    if (node->kind != formats::kTrackVectorNode) {
      if (const auto at = net.node_position(index)) {
        const bool junction = node->kind == formats::kTrackJunctionNode;
        add_marker(out, local(*at), junction ? 3.0f : 2.0f,
                   junction ? track_colours::junction : track_colours::end_of_track);
      }
      continue;
    }
    // Sampled section by section: the section of every offset is known, so no search is needed.
    std::optional<glm::vec3> previous;
    // The first point only sets previous; each later one draws a line back to it. previous lives
    // across the node's sections, so the line also bridges a joint between two sections or one
    // that was skipped.
    auto join = [&](const simulation::WorldPose& at) {
      const glm::vec3 p = renderer::local_position(at.position(), origin_) + lift;
      if (previous) add_line(out, *previous, p, track_colours::centre_line);
      previous = p;
    };
    for (const simulation::NodeSection& section : node->sections) {
      if (!section.section || !section.placement) continue;
      const simulation::SectionPoses poses(*section.placement, *section.section);
      // The strict comparison leaves out the section's end, which the next section's start or the
      // node's end point supplies. A 12 m section is sampled at 0, 5 and 10 m. Multiplying k
      // avoids the drift of a running sum.
      for (int k = 0; double(k) * 5.0 < section.length; ++k) join(poses.at(double(k) * 5.0));
    }
    // Closes the line at the node's full length, which the 5 m samples stop short of.
    if (const auto at = net.location_at(index, node->length)) join(*at);
    for (const simulation::NodeItem& item : node->items) {
      // Item ids come from the node and may lie beyond the database's table, so they are checked
      // before indexing.
      if (item.id >= items.size()) continue;
      const auto marker = item_marker(items[item.id].kind);
      if (!marker) continue;
      if (const auto at = net.location_at(index, item.distance))
        add_marker(out, local(*at), marker->height, marker->colour);
    }
  }
}

// Draws one short line per junction, from its point to a point up to 8 m inside the branch it is
// set to. Junctions out of reach of reference, or whose pin does not lead to a vector node, are
// left out of both the lines and marked.
std::vector<renderer::OverlayVertex> TrackOverlay::branch_lines(
    const glm::vec3& reference, std::vector<std::pair<std::uint32_t, std::uint32_t>>* marked) const {
  std::vector<renderer::OverlayVertex> out;
  const simulation::TrackNetwork& net = *network_;
  const glm::vec3 lift(0, 0.55f, 0);
  for (const auto& [index, state] : net.junctions()) {
    const simulation::NetworkNode* node = net.node(index);
    if (!node) continue;
    const auto at = net.node_position(index);
    if (!at) continue;
    // Pin 0 is not a branch, so branch 0 uses pin 1 and branch 1 uses pin 2. The size check covers
    // a branch number the node has no pin for.
    const size_t pin_index = size_t(state.branch) + 1;
    if (pin_index >= node->pins.size()) continue;
    const glm::vec3 p = local(*at);
    if (glm::distance(p, reference) > branch_marker_reach) continue;
    const formats::TrackPin& pin = node->pins[pin_index];
    const simulation::NetworkNode* next = net.node(pin.node);
    if (!next || next->kind != formats::kTrackVectorNode) continue;
    // The pin's end tells which end of the next node touches the junction, and so the direction to
    // measure in. On a 20 m node this gives offset 8 or 12; on a 5 m node it stops at the far end,
    // 5 or 0.
    const double offset = pin.end == 1 ? std::min(next->length, 8.0) : std::max(next->length - 8.0, 0.0);
    const auto into = net.location_at(pin.node, offset);
    if (!into) continue;
    add_line(out, p + lift, local(*into) + lift, track_colours::set_branch);
    if (marked) marked->emplace_back(index, std::uint32_t(state.branch));
  }
  return out;
}

void TrackOverlay::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
                        const glm::vec3& reference) {
  // Cleared before the early return, so drawn_markers gives an empty text while the overlay is
  // hidden or detached instead of the last visible frame's list.
  drawn_markers_.clear();
  if (!visible_ || !lines_) return;
  lines_->set_lines_on_top(branch_lines(reference, &drawn_markers_));
  lines_->draw(pass, view_projection);
}

// Gives text such as "J12 branch 0, J15 branch 1", in the order the lines were built.
std::string TrackOverlay::drawn_markers() const {
  std::string text;
  for (const auto& [node, branch] : drawn_markers_)
    text += (text.empty() ? "J" : ", J") + std::to_string(node) + " branch " + std::to_string(branch);
  return text;
}

// An occupied junction on its main branch with a clearance and two requests reads "J12  branch 0/2
// (main)", then "occupied, clearance", then "reserved x2". Clearance starts its own line when the
// junction is not occupied.
std::string junction_label_text(std::uint32_t node, const simulation::JunctionState& state,
                                std::uint32_t branches) {
  std::string text = "J" + std::to_string(node) + "  branch " + std::to_string(state.branch) + "/" +
                     std::to_string(branches);
  if (state.branch == state.main_branch) text += " (main)";
  if (state.occupied) text += "\noccupied";
  if (!state.clearance.empty()) text += state.occupied ? ", clearance" : "\nclearance";
  if (!state.requests.empty()) text += "\nreserved x" + std::to_string(state.requests.size());
  return text;
}

void TrackOverlay::junction_labels(std::vector<WorldLabel>& labels, const glm::vec3& camera,
                                   float max_distance) const {
  const simulation::TrackNetwork& net = *network_;
  for (const auto& [index, state] : net.junctions()) {
    const simulation::NetworkNode* node = net.node(index);
    // at is empty when node is null, so the one check below covers both and node may be
    // dereferenced further down.
    const auto at = node ? net.node_position(index) : std::nullopt;
    if (!at) continue;
    const glm::vec3 p = local(*at) + glm::vec3(0, 2.5f, 0);
    if (glm::distance(p, camera) > max_distance) continue;
    const bool busy = state.occupied || !state.clearance.empty();
    labels.push_back({p, junction_label_text(index, state, node->branch_count()),
                      busy ? pack_colour(255, 128, 80) : pack_colour(255, 224, 96), true, 0});
  }
}

// Spaces points evenly from one end to the other, both included, in steps of at least 5 m once the
// span reaches 5 m. From 0 to 12 there are trunc(2.4) = 2 steps, giving 0, 6 and 12. to may be
// less than from. At least one step is taken, so there is no division by zero, and the cap keeps
// the cast to int in range.
std::vector<double> platform_pair_offsets(double from, double to) {
  const double span = std::abs(to - from);
  const double counted = std::trunc(span / 5.0);
  const int count = counted >= 1.0 ? int(std::min(counted, 1.0e6)) : 1;
  std::vector<double> out;
  out.reserve(size_t(count) + 1);
  for (int i = 0; i <= count; ++i) out.push_back(from + (to - from) * double(i) / double(count));
  return out;
}

void TrackOverlay::platform_labels(std::vector<WorldLabel>& labels, std::vector<WorldLine>& lines,
                                   const glm::vec3& camera, float max_distance) {
  const simulation::TrackNetwork& net = *network_;
  const auto& items = net.database().items;
  // The id-to-place map is filled on the first call and then kept, so later calls do not walk the
  // nodes. If an id appears in several nodes, the last one visited is kept.
  if (item_locations_.empty()) {
    for (const simulation::NetworkNode& node : net.nodes()) {
      if (node.index == 0 || node.kind != formats::kTrackVectorNode) continue;
      for (const simulation::NodeItem& item : node.items)
        item_locations_[item.id] = {node.index, item.distance};
    }
  }
  const glm::vec3 lift(0, 0.6f, 0);
  std::vector<glm::vec3> points;
  for (const auto& [id, where] : item_locations_) {
    if (id >= items.size()) continue;
    const formats::TrackItem& item = items[id];
    const bool platform = item.kind == TrackItemKind::Platform;
    if (!platform && item.kind != TrackItemKind::Siding) continue;
    const auto partner = item_locations_.find(item.linked_item);
    const bool paired = partner != item_locations_.end();
    // A pair is drawn when its lower id comes up; without this it would be drawn and labelled
    // twice.
    if (paired && partner->first < id) continue;

    points.clear();
    auto add_point = [&](std::uint32_t node, double offset) {
      if (const auto at = net.location_at(node, offset)) points.push_back(local(*at) + lift);
    };
    // Offsets can be compared only within one node. Ends on different nodes are joined by one
    // straight line, while ends on the same node follow the track through the sampled points.
    if (!paired || partner->second.first != where.first) {
      add_point(where.first, where.second);
      if (paired) add_point(partner->second.first, partner->second.second);
    } else {
      for (const double offset : platform_pair_offsets(where.second, partner->second.second))
        add_point(where.first, offset);
    }
    if (points.empty()) continue;
    // With an even count this is the later of the two central points, so with two points it is the
    // second end. Distance is judged from here, not from the nearest end.
    const glm::vec3 middle = points[points.size() / 2];
    if (glm::distance(middle, camera) > max_distance) continue;
    const std::uint32_t colour = platform ? pack_colour(48, 112, 255) : pack_colour(255, 208, 0);
    // A lone point still shows, as a short upright stroke.
    if (points.size() == 1) lines.push_back({middle, middle + glm::vec3(0, 0.01f, 0), colour, 6.0f});
    for (size_t i = 1; i < points.size(); ++i) lines.push_back({points[i - 1], points[i], colour, 6.0f});

    std::string text = item.name;
    // The station name leads, as in "Station (Platform 1)", unless it is missing or equal to the
    // item's own name.
    if (platform && !item.station.empty() && item.station != item.name)
      text = item.station + " (" + item.name + ")";
    // The stroke along the track is already added, so an unnamed item loses only its pole and
    // label.
    if (text.empty()) continue;
    const glm::vec3 top = middle + glm::vec3(0, platform ? 8.0f : 6.0f, 0);
    lines.push_back({middle, top, colour, 1.5f});
    labels.push_back(
        {top, std::move(text), platform ? pack_colour(96, 154, 255) : pack_colour(255, 224, 64), true, 0});
  }
}

}  // namespace tarvelo::viewer
