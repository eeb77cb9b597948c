// Readers of the geometry: distance levels, sub-objects, vertices and triangle lists.
#include "shape_body_cursor.h"
#include "shape_token_ids.h"

namespace tarvelo::formats {

using detail::BodyCursor;
using detail::count_fits;
using detail::kMinShapeRecordBytes;
using detail::payload_cursor;

// Reads a count followed by exactly that many values. They are kept as signed, so a stored
// 0xFFFFFFFF becomes -1, which a hierarchy uses for "no parent".
std::optional<std::vector<int32_t>> read_shape_u32_list(ShapeBody body, const ShapeRecord& record) {
  BodyCursor c = payload_cursor(body, record);
  uint32_t count = 0;
  // The size is compared before the vector is allocated: a count of 3 needs exactly 12 bytes after
  // it. This also means that the reads in the loop below cannot fail.
  if (!c.u32(count) || c.left() % 4 != 0 || c.left() / 4 != count) return std::nullopt;
  std::vector<int32_t> values(count);
  for (int32_t& v : values) c.i32(v);
  return values;
}

// Returns the indices of the first vertex_idxs child and skips children before it. A list without
// such a child is a failure, not an empty result.
std::optional<std::vector<uint32_t>> read_shape_trilist(ShapeBody body, const ShapeRecord& record) {
  BodyCursor c = payload_cursor(body, record);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return std::nullopt;
    if (child.token != token::vertex_idxs) continue;
    BodyCursor ic = payload_cursor(body, child);
    uint32_t count = 0;
    // Three indices make a triangle, so a count of 0 or one such as 4 is refused.
    if (!ic.u32(count) || count == 0 || count % 3 != 0) return std::nullopt;
    if (ic.left() % 4 != 0 || ic.left() / 4 != count) return std::nullopt;
    std::vector<uint32_t> indices(count);
    for (uint32_t& i : indices) ic.u32(i);
    return indices;
  }
  return std::nullopt;
}

// Expects a count, then that many vertex records and nothing else. Point, normal and UV indices
// are not checked against their tables here; flatten does that once all tables are known.
std::optional<std::vector<ShapeVertexRef>> read_shape_vertices(ShapeBody body, const ShapeRecord& record) {
  BodyCursor c = payload_cursor(body, record);
  uint32_t count = 0;
  // With at least 9 bytes per record, a count of 10 needs 90 bytes left; anything less is refused
  // before the reserve.
  if (!c.u32(count) || !count_fits(count, c.left(), kMinShapeRecordBytes)) return std::nullopt;
  std::vector<ShapeVertexRef> vertices;
  vertices.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeRecord vr = c.next_record();
    if (!vr.ok || vr.token != token::vertex) return std::nullopt;
    BodyCursor vc = payload_cursor(body, vr);
    ShapeVertexRef v;
    uint32_t flags = 0;
    // The flags are read only to move the cursor on to the point index.
    if (!vc.u32(flags) || !vc.u32(v.point) || !vc.u32(v.normal) || !vc.u32(v.colour1) || !vc.u32(v.colour2))
      return std::nullopt;
    const ShapeRecord uvs = vc.next_record();
    if (!uvs.ok || uvs.token != token::vertex_uvs) return std::nullopt;
    BodyCursor uc = payload_cursor(body, uvs);
    uint32_t uv_count = 0;
    if (!uc.u32(uv_count)) return std::nullopt;
    // Only the first UV index is kept. With a UV count of 0, v.uv keeps its default.
    if (uv_count != 0 && !uc.u32(v.uv)) return std::nullopt;
    // One index has already been read, so a UV count of 3 must leave two more, or 8 bytes; a count
    // of 0 must leave none.
    if (uc.left() % 4 != 0 || (uv_count != 0 && uc.left() / 4 != uv_count - 1) ||
        (uv_count == 0 && !uc.at_end()))
      return std::nullopt;
    // After the UV record a vertex may end or hold one more four-byte value, which is accepted but
    // not used.
    if (vc.left() != 0 && vc.left() != 4) return std::nullopt;
    vertices.push_back(v);
  }
  if (!c.at_end()) return std::nullopt;
  return vertices;
}

// Gathers the vertices and triangle lists of one sub-object. Children with other tokens are
// skipped, and a second vertices record replaces the first.
std::optional<ShapeSubObject> read_shape_sub_object(ShapeBody body, const ShapeRecord& record) {
  ShapeSubObject sub;
  uint32_t prim_state = 0;  // carries over from one primitives record to the next
  BodyCursor c = payload_cursor(body, record);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return std::nullopt;
    if (child.token == token::vertices) {
      auto vertices = read_shape_vertices(body, child);
      if (!vertices) return std::nullopt;
      sub.vertices = std::move(*vertices);
    } else if (child.token == token::primitives) {
      BodyCursor pc = payload_cursor(body, child);
      uint32_t count = 0;
      if (!pc.u32(count)) return std::nullopt;
      // The count covers every child record, including those with tokens that are not used here,
      // so these are still read and passed over.
      for (uint32_t i = 0; i < count; ++i) {
        const ShapeRecord prim = pc.next_record();
        if (!prim.ok) return std::nullopt;
        if (prim.token == token::prim_state_idx) {
          BodyCursor ic = payload_cursor(body, prim);
          if (!ic.u32(prim_state) || !ic.at_end()) return std::nullopt;
        } else if (prim.token == token::indexed_trilist) {
          auto indices = read_shape_trilist(body, prim);
          if (!indices) return std::nullopt;
          // The list takes the state that was set last. For state 2, list, list, state 5, list,
          // the three lists get 2, 2 and 5; lists before any state record get 0.
          sub.tri_lists.push_back({prim_state, std::move(*indices)});
        }
      }
      if (!pc.at_end()) return std::nullopt;
    }
  }
  // Vertices are required, but a sub-object without triangle lists is accepted.
  if (sub.vertices.empty()) return std::nullopt;
  return sub;
}

namespace {

// Both children are optional; without a hierarchy record level.hierarchy is left as it was.
bool read_level_header(ShapeBody body, const ShapeRecord& header, ShapeDistanceLevel& level) {
  BodyCursor c = payload_cursor(body, header);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return false;
    if (child.token == token::hierarchy) {
      auto hierarchy = read_shape_u32_list(body, child);
      if (!hierarchy) return false;
      level.hierarchy = std::move(*hierarchy);
    } else if (child.token == token::dlevel_selection) {
      BodyCursor sc = payload_cursor(body, child);
      // f32 writes only on success, so a payload too short for a float leaves the selection at 0
      // and does not fail the level.
      level.selection = 0.0f;
      sc.f32(level.selection);
    }
  }
  return true;
}

bool read_sub_objects(ShapeBody body, const ShapeRecord& list, ShapeDistanceLevel& level) {
  BodyCursor c = payload_cursor(body, list);
  uint32_t count = 0;
  if (!c.u32(count) || !count_fits(count, c.left(), kMinShapeRecordBytes)) return false;
  // If a level holds several sub_objects records, the last one replaces the others.
  level.sub_objects.clear();
  level.sub_objects.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeRecord sr = c.next_record();
    if (!sr.ok || sr.token != token::sub_object) return false;
    auto sub = read_shape_sub_object(body, sr);
    if (!sub) return false;
    level.sub_objects.push_back(std::move(*sub));
  }
  // Bytes left after the counted records make the whole list invalid.
  return c.at_end();
}

std::optional<ShapeDistanceLevel> read_distance_level(ShapeBody body, const ShapeRecord& record) {
  ShapeDistanceLevel level;
  BodyCursor c = payload_cursor(body, record);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return std::nullopt;
    if (child.token == token::distance_level_header) {
      if (!read_level_header(body, child, level)) return std::nullopt;
    } else if (child.token == token::sub_objects) {
      if (!read_sub_objects(body, child, level)) return std::nullopt;
    }
  }
  return level;
}

}  // namespace

// Walks from the controls to the first lod_control, then to its first distance_levels record.
// Further controls are not read, even if the count announces them.
std::optional<std::vector<ShapeDistanceLevel>> read_shape_distance_levels(ShapeBody body,
                                                                          const ShapeRecord& record) {
  BodyCursor c = payload_cursor(body, record);
  uint32_t control_count = 0;
  if (!c.u32(control_count) || control_count == 0) return std::nullopt;
  const ShapeRecord control = c.next_record();
  if (!control.ok || control.token != token::lod_control) return std::nullopt;

  BodyCursor cc = payload_cursor(body, control);
  ShapeRecord levels_record;
  while (!cc.at_end()) {
    const ShapeRecord child = cc.next_record();
    if (!child.ok) return std::nullopt;
    if (child.token == token::distance_levels) {
      levels_record = child;
      break;
    }
  }
  // Relies on a default ShapeRecord not being ok, which is how a control without distance_levels
  // is noticed.
  if (!levels_record.ok) return std::nullopt;

  BodyCursor lc = payload_cursor(body, levels_record);
  uint32_t count = 0;
  if (!lc.u32(count) || count == 0 || !count_fits(count, lc.left(), kMinShapeRecordBytes))
    return std::nullopt;
  std::vector<ShapeDistanceLevel> levels;
  levels.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeRecord lr = lc.next_record();
    if (!lr.ok || lr.token != token::distance_level) return std::nullopt;
    auto level = read_distance_level(body, lr);
    if (!level) return std::nullopt;
    levels.push_back(std::move(*level));
  }
  // The first level must have geometry, while later ones may be empty. The count was checked to be
  // non-zero, so front() exists.
  if (levels.front().sub_objects.empty()) return std::nullopt;
  return levels;
}

}  // namespace tarvelo::formats
