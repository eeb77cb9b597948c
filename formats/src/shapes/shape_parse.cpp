// Assembles a binary shape body into the flattened shape model.
#include "shape_body_cursor.h"
#include "shape_token_ids.h"

#include <algorithm>
#include <cstring>

namespace tarvelo::formats {

using detail::BodyCursor;
using detail::payload_cursor;

namespace {

constexpr char kSubheader[] = "JINX0s1b";
// Also keeps the level number in flatten at 254 or below, so the cast to one byte loses nothing.
constexpr size_t kMaxDrawnLevels = 255;  // the draw's level number is one byte

// Needs 16 bytes although only 8 are compared, because read_root starts reading at byte 16.
bool has_subheader(ShapeBody body) { return body.size >= 16 && std::memcmp(body.data, kSubheader, 8) == 0; }

ShapeRecord read_root(ShapeBody body) {
  size_t at = 16;
  ShapeRecord root = read_shape_record(body, at, body.size);
  // A record with another token is marked as not ok, so callers have a single flag to test.
  if (root.ok && root.token != token::shape) root.ok = false;
  return root;
}

// Gives a model with nothing but the error, so tables gathered before a failure are not handed
// out.
ShapeModel failure(std::string message) {
  ShapeModel model;
  model.error = std::move(message);
  return model;
}

std::string unsupported_table(uint32_t token) {
  return "Shape table " + std::to_string(token) + " uses an unsupported binary layout.";
}

// Elements 0, 4 and 8 are the diagonal of the 3 by 3 part; the other elements keep their defaults.
ShapeMatrix identity_matrix(std::string name = {}) {
  ShapeMatrix m;
  m.transform[0] = m.transform[4] = m.transform[8] = 1.0f;
  m.name = std::move(name);
  return m;
}

// The tables as collected from the root's children, before assembly.
struct RootTables {
  // An unset slot means the table was absent, which differs from a table that was present but
  // empty.
  std::optional<std::vector<ShapeVec3>> points, normals;
  std::optional<std::vector<ShapeUv>> uv_points;
  std::optional<std::vector<ShapeMatrix>> matrices;
  std::optional<std::vector<ShapeTexture>> textures;
  std::optional<std::vector<ShapeVtxState>> vtx_states;
  std::optional<std::vector<ShapePrimState>> prim_states;
  std::optional<std::vector<std::string>> shader_names, filter_names;
  std::optional<std::vector<ShapeDistanceLevel>> levels;
  // Only the record is kept, because the animations are read against the final matrix list.
  std::optional<ShapeRecord> animations;
};

// Reads one table into its slot; false when the table's layout cannot be read.
template <class T, class Reader>
bool take(std::optional<T>& slot, Reader reader, ShapeBody body, const ShapeRecord& record) {
  // A repeated table replaces the earlier one, and a failed read leaves the slot unset.
  slot = reader(body, record);
  return slot.has_value();
}

// Stores one root child in its slot and ignores tokens it does not handle. The images table is
// among those, since read_shape_images finds it in a walk of its own.
bool collect(ShapeBody body, const ShapeRecord& child, RootTables& t) {
  switch (child.token) {
    case token::normals:
      return take(t.normals, read_shape_normals, body, child);
    case token::points:
      return take(t.points, read_shape_points, body, child);
    case token::uv_points:
      return take(t.uv_points, read_shape_uv_points, body, child);
    case token::textures:
      return take(t.textures, read_shape_textures, body, child);
    case token::animations:
      t.animations = child;
      return true;
    case token::lod_controls:
      return take(t.levels, read_shape_distance_levels, body, child);
    case token::vtx_states:
      return take(t.vtx_states, read_shape_vtx_states, body, child);
    case token::prim_states:
      return take(t.prim_states, read_shape_prim_states, body, child);
    case token::matrices:
      return take(t.matrices, read_shape_matrices, body, child);
    case token::shader_names:
      return take(t.shader_names, read_shape_shader_names, body, child);
    case token::texture_filter_names:
      return take(t.filter_names, read_shape_filter_names, body, child);
    default:
      return true;
  }
}

// Emits the vertices, indices and draws of the first 255 distance levels; returns an error text or
// nothing.
std::optional<std::string> flatten(const RootTables& t, ShapeModel& model) {
  // The caller has already checked that points, UVs and levels are set, so they are dereferenced
  // without a test.
  const auto& points = *t.points;
  const auto& uvs = *t.uv_points;
  const auto& levels = *t.levels;
  const size_t level_count = std::min(levels.size(), kMaxDrawnLevels);
  // A first pass adds up the sizes so that each output vector is reserved once.
  size_t vertex_total = 0, index_total = 0, list_total = 0;
  for (size_t l = 0; l < level_count; ++l)
    for (const ShapeSubObject& sub : levels[l].sub_objects) {
      vertex_total += sub.vertices.size();
      list_total += sub.tri_lists.size();
      for (const ShapeTriList& list : sub.tri_lists) index_total += list.indices.size();
    }
  model.vertices.reserve(vertex_total);
  model.indices.reserve(index_total);
  model.draws.reserve(list_total);
  for (size_t l = 0; l < level_count; ++l) {
    for (const ShapeSubObject& sub : levels[l].sub_objects) {
      // Indices in a triangle list count from the start of their own sub-object. With 100 vertices
      // already emitted, index 2 becomes 102, so the base must be taken before the vertices below
      // are added.
      const size_t base = model.vertices.size();
      for (const ShapeVertexRef& ref : sub.vertices) {
        // The value 0xFFFFFFFF marks a vertex without a UV; any other index must exist in the
        // table.
        const bool has_uv = ref.uv != 0xFFFFFFFFu;
        if (ref.point >= points.size() || (has_uv && ref.uv >= uvs.size()))
          return "Binary shape vertex references an out-of-range point or UV.";
        ShapeVertex v;
        v.position = points[ref.point];
        if (has_uv) v.uv = uvs[ref.uv];
        // A missing normals table or a normal index out of range leaves the default normal,
        // whereas a bad point or UV index fails the shape.
        if (t.normals && ref.normal < t.normals->size()) v.normal = (*t.normals)[ref.normal];
        v.colour1 = ref.colour1;
        v.colour2 = ref.colour2;
        model.vertices.push_back(v);
      }
      for (const ShapeTriList& list : sub.tri_lists) {
        if (list.prim_state >= model.prim_states.size())
          return "Subobject references an out-of-range primitive state.";
        const ShapePrimState& ps = model.prim_states[list.prim_state];
        // Matrix 0, the root, is used when the primitive state has no valid vertex state.
        int32_t matrix = 0;
        if (ps.vtx_state >= 0 && static_cast<size_t>(ps.vtx_state) < model.vtx_states.size())
          matrix = model.vtx_states[static_cast<size_t>(ps.vtx_state)].matrix;
        if (matrix < 0 || static_cast<size_t>(matrix) >= model.matrices.size())
          return "Primitive state references an out-of-range matrix.";
        ShapeDraw draw;
        draw.first_index = static_cast<uint32_t>(model.indices.size());
        for (uint32_t index : list.indices) {
          // Checked against this sub-object's vertices alone, so that a triangle cannot reach into
          // those of its neighbours.
          if (index >= sub.vertices.size()) return "Binary shape triangle index is out of range.";
          model.indices.push_back(static_cast<uint32_t>(base + index));
        }
        draw.index_count = static_cast<uint32_t>(list.indices.size());
        draw.prim_state = list.prim_state;
        draw.matrix = matrix;
        draw.distance_level = static_cast<uint8_t>(l);
        model.draws.push_back(draw);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Walks the root on its own and reads the first images table. The names are cleared on each
// failure, so a result with an error holds no names.
ShapeImageList read_shape_images(const uint8_t* data, size_t size) {
  const ShapeBody body{data, size};
  ShapeImageList result;
  if (!has_subheader(body)) {
    result.error = "Binary shape body has no JINX0s1b subheader.";
    return result;
  }
  const ShapeRecord root = read_root(body);
  if (!root.ok) {
    result.error = "Binary shape has no bounded root shape block.";
    return result;
  }
  BodyCursor c = payload_cursor(body, root);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) {
      result.error = "Malformed root child block.";
      return result;
    }
    if (child.token != token::images) continue;
    BodyCursor ic = payload_cursor(body, child);
    uint32_t count = 0;
    if (!ic.u32(count)) {
      result.error = "Images table has no count.";
      return result;
    }
    // A count that does not fit only skips the reserve; the loop then stops with an error at the
    // first record that is invalid.
    if (detail::count_fits(count, ic.left(), detail::kMinShapeRecordBytes)) result.names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const ShapeRecord e = ic.next_record();
      if (!e.ok || e.token != token::image) {
        result.names.clear();
        result.error = "Images table has an invalid image entry.";
        return result;
      }
      auto name = read_shape_string(body, e.payload, e.end);
      if (!name) {
        result.names.clear();
        result.error = "Image entry has an invalid filename.";
        return result;
      }
      result.names.push_back(std::move(*name));
    }
    if (!ic.at_end()) {
      result.names.clear();
      result.error = "Images table has trailing bytes.";
    }
    return result;
  }
  result.error = "Binary shape has no images table.";
  return result;
}

// Collects all tables first and assembles afterwards, so the order of the tables in the file does
// not matter.
ShapeModel parse_binary_shape(const uint8_t* data, size_t size) {
  const ShapeBody body{data, size};
  if (!has_subheader(body)) return failure("Binary shape body has no JINX0s1b subheader.");
  const ShapeRecord root = read_root(body);
  if (!root.ok) return failure("Binary shape has no bounded root shape block.");

  RootTables t;
  BodyCursor c = payload_cursor(body, root);
  while (!c.at_end()) {
    const ShapeRecord child = c.next_record();
    if (!child.ok) return failure("Malformed root child block.");
    if (!collect(body, child, t)) return failure(unsupported_table(child.token));
  }
  // Only these three tables are required; the others have a fallback or stay empty.
  if (!t.points || !t.uv_points || !t.levels)
    return failure("Binary shape lacks points, UVs, or subobjects in its first distance level.");

  ShapeModel model;
  // A missing or damaged images table does not fail the shape. The model then has no images, and
  // prim_state_texture_name returns an empty string.
  if (ShapeImageList images = read_shape_images(data, size); images.error.empty())
    model.images = std::move(images.names);

  // At least one matrix must exist, since element 0 is written below and draws fall back to it.
  if (t.matrices && !t.matrices->empty())
    model.matrices = std::move(*t.matrices);
  else
    model.matrices.push_back(identity_matrix());

  // Only the first level's hierarchy is used. The level reader refuses an empty list, so front()
  // is valid.
  const std::vector<int32_t>& hierarchy = t.levels->front().hierarchy;
  // Without a hierarchy every matrix becomes a root of its own.
  if (hierarchy.empty()) {
    model.hierarchy.assign(model.matrices.size(), -1);
  } else {
    if (hierarchy.size() != model.matrices.size())
      return failure("Distance-level hierarchy count does not match the matrix table.");
    model.hierarchy = hierarchy;
    for (int32_t& parent : model.hierarchy) {
      // Any value below -1 is taken as no parent, so -7 becomes -1, while an index past the table
      // is an error.
      if (parent < -1) parent = -1;
      if (parent >= 0 && static_cast<size_t>(parent) >= model.matrices.size())
        return failure("Distance-level hierarchy has an out-of-range parent matrix.");
    }
  }
  // The first matrix is made a fixed root: its transform is replaced by identity and its parent
  // removed, but its name is kept.
  model.matrices[0] = identity_matrix(std::move(model.matrices[0].name));
  model.hierarchy[0] = -1;

  // Comes after the matrix table is settled, because the reader is given that table.
  if (t.animations) model.animations = read_shape_animations(body, *t.animations, model.matrices);
  if (t.textures) model.textures = std::move(*t.textures);
  if (t.shader_names) model.shader_names = std::move(*t.shader_names);
  if (t.filter_names) model.texture_filter_names = std::move(*t.filter_names);
  if (t.vtx_states) model.vtx_states = std::move(*t.vtx_states);
  if (t.prim_states) model.prim_states = std::move(*t.prim_states);
  // Triangle lists with no state record before them refer to state 0, so a default state is added
  // to give them a valid target.
  if (model.prim_states.empty()) model.prim_states.push_back(ShapePrimState{});
  // Distances are recorded only if there are levels to choose between, and for all levels, even
  // those past the 255 that flatten draws.
  if (t.levels->size() >= 2)
    for (const ShapeDistanceLevel& level : *t.levels) model.lod_distances.push_back(level.selection);

  // Runs after the states and matrices have been moved into the model, because flatten checks its
  // indices against them.
  if (auto error = flatten(t, model)) return failure(std::move(*error));
  // Here the error is set on the filled model, which keeps its tables, unlike the failures above.
  if (model.vertices.empty() || model.indices.empty() || model.draws.empty())
    model.error = "First shape distance level has no indexed triangle lists.";
  return model;
}

}  // namespace tarvelo::formats
