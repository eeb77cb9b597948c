// Reader of the animations record. A fault here never fails the shape: it drops all animations.
#include "shape_body_cursor.h"
#include "shape_token_ids.h"

namespace tarvelo::formats {

using detail::BodyCursor;
using detail::payload_cursor;

namespace {

// Changes A to Z alone and does not depend on the locale; other bytes must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The first match wins when names repeat. A result of -1 means that no matrix has the name.
int32_t matrix_by_name(const std::vector<ShapeMatrix>& matrices, const std::string& name) {
  for (size_t i = 0; i < matrices.size(); ++i)
    if (same_ignoring_ascii_case(matrices[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

// Collects the keys of all controllers blocks under one node. A bad record ends the reading but
// keeps the keys found so far.
void read_node_children(ShapeBody body, const ShapeRecord& node_record, ShapeAnimNode& node) {
  BodyCursor c = payload_cursor(body, node_record);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return;
    if (child.token != token::controllers) continue;
    BodyCursor cc = payload_cursor(body, child);
    uint32_t count = 0;
    if (!cc.u32(count)) continue;
    // Both limits are needed: the count may promise more records than the block holds, or fewer.
    for (uint32_t i = 0; i < count && !cc.at_end(); ++i) {
      const ShapeRecord controller = cc.next_record();
      if (!controller.ok) break;
      read_shape_controller(body, controller, node);
    }
  }
}

}  // namespace

// Appends to the node's keys, so several controllers of one kind add up in the order they are
// read. A faulty key stops this controller and leaves its earlier keys in place.
void read_shape_controller(ShapeBody body, const ShapeRecord& record, ShapeAnimNode& node) {
  BodyCursor c = payload_cursor(body, record);
  uint32_t count = 0;
  if (!c.u32(count) || count == 0) return;
  for (uint32_t i = 0; i < count && !c.at_end(); ++i) {
    const ShapeRecord key = c.next_record();
    if (!key.ok) return;
    BodyCursor kc = payload_cursor(body, key);
    uint32_t frame = 0;
    if (!kc.u32(frame)) return;
    // Values missing from the end of a key read as 0.
    auto value = [&kc] {
      float f = 0.0f;
      kc.f32(f);
      return f;
    };
    // The controller and the key must fit each other; a key of another kind is passed over without
    // ending the loop.
    if (record.token == token::linear_pos && key.token == token::linear_key) {
      ShapePositionKey k;
      k.frame = frame;
      // Each call of value takes the next float, so these assignments must stay in the order of
      // the data.
      k.x = value();
      k.y = value();
      k.z = value();
      node.position_keys.push_back(k);
    } else if (record.token == token::tcb_rot &&
               (key.token == token::tcb_key || key.token == token::slerp_rot)) {
      ShapeRotationKey k;
      k.frame = frame;
      // Both rotation key kinds begin with x, y, z, w. Anything after that stays unread, which
      // does no harm since the next key gets its own cursor.
      k.rotation.x = value();
      k.rotation.y = value();
      k.rotation.z = value();
      k.rotation.w = value();
      node.rotation_keys.push_back(k);
    }
  }
}

std::vector<ShapeAnimation> read_shape_animations(ShapeBody body, const ShapeRecord& record,
                                                  const std::vector<ShapeMatrix>& matrices) {
  std::vector<ShapeAnimation> animations;
  BodyCursor c = payload_cursor(body, record);
  uint32_t count = 0;
  if (!c.u32(count) || count == 0) return {};
  for (uint32_t a = 0; a < count && !c.at_end(); ++a) {
    const ShapeRecord ar = c.next_record();
    // Returning an empty list here also discards the animations already read, as do the other
    // structural checks in this loop.
    if (!ar.ok || ar.token != token::animation) return {};
    BodyCursor ac = payload_cursor(body, ar);
    ShapeAnimation animation;
    if (!ac.u32(animation.frame_count) || !ac.u32(animation.frame_rate)) return {};
    const ShapeRecord nodes = ac.next_record();
    if (!nodes.ok || nodes.token != token::anim_nodes) return {};
    BodyCursor nc = payload_cursor(body, nodes);
    uint32_t node_count = 0;
    // An unreadable node count is treated more mildly: the animation is kept without nodes.
    if (nc.u32(node_count)) {
      for (uint32_t n = 0; n < node_count && !nc.at_end(); ++n) {
        const ShapeRecord nr = nc.next_record();
        if (!nr.ok || nr.token != token::anim_node) return {};
        ShapeAnimNode node;
        node.name = decode_shape_record_name(body, nr);
        // May be -1; such a node is still kept if it has keys.
        node.matrix = matrix_by_name(matrices, node.name);
        read_node_children(body, nr, node);
        // Nodes without keys are dropped, so a position in this list is not the node's position in
        // the record. Use its name or matrix to identify it.
        if (!node.position_keys.empty() || !node.rotation_keys.empty())
          animation.nodes.push_back(std::move(node));
      }
    }
    // Added even when no node survived, so animation indices follow the order of the record.
    animations.push_back(std::move(animation));
  }
  return animations;
}

}  // namespace tarvelo::formats
