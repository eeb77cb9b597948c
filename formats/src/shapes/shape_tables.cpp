// Readers of the shape's fixed-element tables (points, normals, matrices, materials, names).
#include "shape_body_cursor.h"
#include "shape_token_ids.h"

namespace tarvelo::formats {

using detail::BodyCursor;
using detail::payload_cursor;

namespace {

// A u32 count, then exactly that many element records of one token, ending the table exactly.
template <class T, class ReadElement>
std::optional<std::vector<T>> read_table(ShapeBody body, const ShapeRecord& table,
                                         std::initializer_list<uint32_t> element_tokens,
                                         ReadElement read_element) {
  BodyCursor c = payload_cursor(body, table);
  uint32_t count = 0;
  // The count is checked against the bytes left, at the minimum record size per element, before
  // reserve uses it, so a corrupt count cannot request a huge allocation.
  if (!c.u32(count) || !detail::count_fits(count, c.left(), detail::kMinShapeRecordBytes))
    return std::nullopt;
  std::vector<T> out;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeRecord e = c.next_record();
    bool known = false;
    for (uint32_t t : element_tokens) known = known || e.token == t;
    // One unreadable or unexpected element fails the whole table. Skipping it would shift the
    // positions of all later elements.
    if (!e.ok || !known) return std::nullopt;
    // The element gets a cursor of its own, so a reader that leaves trailing bytes unread does not
    // disturb where c looks for the next record.
    BodyCursor ec = payload_cursor(body, e);
    std::optional<T> v = read_element(e, ec);
    if (!v) return std::nullopt;
    out.push_back(std::move(*v));
  }
  if (!c.at_end()) return std::nullopt;
  return out;
}

// The payload must be exactly three floats; the at_end check turns a longer element into a failure
// of the table.
std::optional<ShapeVec3> read_vec3(const ShapeRecord&, BodyCursor& c) {
  ShapeVec3 v;
  if (!c.f32(v.x) || !c.f32(v.y) || !c.f32(v.z) || !c.at_end()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::vector<ShapeVec3>> read_shape_points(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeVec3>(body, record, {token::point}, read_vec3);
}

// Normals have the same three-float layout as points and differ only in the element token they
// accept.
std::optional<std::vector<ShapeVec3>> read_shape_normals(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeVec3>(body, record, {token::vector}, read_vec3);
}

std::optional<std::vector<ShapeUv>> read_shape_uv_points(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeUv>(body, record, {token::uv_point},
                             [](const ShapeRecord&, BodyCursor& c) -> std::optional<ShapeUv> {
                               ShapeUv uv;
                               if (!c.f32(uv.u) || !c.f32(uv.v) || !c.at_end()) return std::nullopt;
                               return uv;
                             });
}

// The matrix name comes from the label in the element's record header, not from its payload, which
// is why this reader needs the record as well as the cursor. Units outside ASCII show up as '?' in
// the name.
std::optional<std::vector<ShapeMatrix>> read_shape_matrices(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeMatrix>(body, record, {token::matrix},
                                 [&](const ShapeRecord& e, BodyCursor& c) -> std::optional<ShapeMatrix> {
                                   ShapeMatrix m;
                                   // The floats go into transform in stored order, with no
                                   // transposing. interpolate_keys relies on that layout: nine
                                   // rotation values, then the translation at index 9.
                                   for (float& f : m.transform)
                                     if (!c.f32(f)) return std::nullopt;
                                   if (!c.at_end()) return std::nullopt;
                                   m.name = decode_shape_record_name(body, e);
                                   return m;
                                 });
}

// There is no at_end check here, so fields after the three read ones are tolerated and ignored,
// while a shorter element fails the table.
std::optional<std::vector<ShapeTexture>> read_shape_textures(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeTexture>(body, record, {token::texture},
                                  [](const ShapeRecord&, BodyCursor& c) -> std::optional<ShapeTexture> {
                                    ShapeTexture t;
                                    if (!c.u32(t.image) || !c.u32(t.filter_mode) || !c.f32(t.mip_lod_bias))
                                      return std::nullopt;
                                    return t;
                                  });
}

std::optional<std::vector<ShapeVtxState>> read_shape_vtx_states(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapeVtxState>(
      body, record, {token::vtx_state},
      [](const ShapeRecord&, BodyCursor& c) -> std::optional<ShapeVtxState> {
        ShapeVtxState s;
        // The two indices are read as signed values and are not range-checked here, so code that
        // uses them has to do that. Further fields in the element are ignored.
        if (!c.u32(s.flags) || !c.i32(s.matrix) || !c.i32(s.light_material) || !c.u32(s.light_model_cfg))
          return std::nullopt;
        return s;
      });
}

std::optional<std::vector<ShapePrimState>> read_shape_prim_states(ShapeBody body, const ShapeRecord& record) {
  return read_table<ShapePrimState>(body, record, {token::prim_state},
                                    [&](const ShapeRecord&, BodyCursor& c) -> std::optional<ShapePrimState> {
                                      ShapePrimState s;
                                      if (!c.u32(s.flags) || !c.u32(s.shader)) return std::nullopt;
                                      // The texture indices form a nested record between the fixed
                                      // fields. next_record takes it from c, and the fields after
                                      // it are then read from c again.
                                      const ShapeRecord tex = c.next_record();
                                      if (!tex.ok || tex.token != token::tex_idxs) return std::nullopt;
                                      BodyCursor tc = payload_cursor(body, tex);
                                      if (!tc.u32(s.texture_count)) return std::nullopt;
                                      // The count must match the indices that follow: with 8 bytes
                                      // left, 8 / 4 = 2 is the one accepted count. Dividing the
                                      // bytes avoids the wrap-around that multiplying a large
                                      // 32-bit count by 4 could cause.
                                      if (tc.left() / 4 != s.texture_count || tc.left() % 4 != 0)
                                        return std::nullopt;
                                      // Just the first index is kept, though texture_count still
                                      // tells how many there were. For an empty list first_texture
                                      // keeps its default.
                                      if (s.texture_count != 0) tc.u32(s.first_texture);
                                      if (!c.f32(s.z_bias) || !c.i32(s.vtx_state)) return std::nullopt;
                                      // The fields from here on are optional, so a prim state that
                                      // ends after vtx_state is still accepted. The last two are
                                      // read only when both fit; light_model_cfg is read merely to
                                      // step over it to z_buffer_mode.
                                      if (c.u32(s.alpha_test_mode)) {
                                        uint32_t light_model_cfg = 0;
                                        if (c.left() >= 8) {
                                          c.u32(light_model_cfg);
                                          c.u32(s.z_buffer_mode);
                                        }
                                      }
                                      return s;
                                    });
}

// Each name is a string that must span its element's payload exactly. A single name with a unit
// outside ASCII therefore fails the whole list, unlike record labels, where such units are
// replaced.
std::optional<std::vector<std::string>> read_shape_name_list(ShapeBody body, const ShapeRecord& record,
                                                             std::initializer_list<uint32_t> element_tokens) {
  return read_table<std::string>(body, record, element_tokens, [&](const ShapeRecord& e, BodyCursor&) {
    return read_shape_string(body, e.payload, e.end);
  });
}

// Either token may mark an element, and one table may mix both kinds.
std::optional<std::vector<std::string>> read_shape_shader_names(ShapeBody body, const ShapeRecord& record) {
  return read_shape_name_list(body, record, {token::shader_name, token::named_shader});
}

std::optional<std::vector<std::string>> read_shape_filter_names(ShapeBody body, const ShapeRecord& record) {
  return read_shape_name_list(body, record, {token::named_filter_mode});
}

}  // namespace tarvelo::formats
