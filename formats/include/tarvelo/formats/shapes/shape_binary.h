#pragma once
// Reader of binary shape bodies ("JINX0s1b" followed by the root shape record).

#include <tarvelo/formats/shapes/shape_model.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// A view of a body: every reader checks positions against `size`.
struct ShapeBody {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

struct ShapeRecord {
  uint32_t token = 0;
  size_t payload = 0;     // first byte after the record name
  size_t end = 0;         // one past the record's last byte
  size_t name_pos = 0;    // first byte of the UTF-16LE name
  size_t name_units = 0;  // name length in UTF-16 units
  bool ok = false;
};

// Reads the record header at `cursor` (which must lie below `end`); on success the cursor moves to
// the payload. A malformed record leaves `ok` false and the cursor where it was.
ShapeRecord read_shape_record(ShapeBody body, size_t& cursor, size_t end);
std::string decode_shape_record_name(ShapeBody body, const ShapeRecord& record);
// A u16-counted ASCII string in UTF-16LE at `pos`; it must end exactly at `end`.
std::optional<std::string> read_shape_string(ShapeBody body, size_t pos, size_t end);

// Pieces of a distance level, as read before flattening.
struct ShapeVertexRef {
  uint32_t point = 0;
  uint32_t normal = 0;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  uint32_t uv = 0xFFFFFFFFu;  // 0xFFFFFFFF: no UV
};
struct ShapeTriList {
  uint32_t prim_state = 0;
  std::vector<uint32_t> indices;
};
struct ShapeSubObject {
  std::vector<ShapeVertexRef> vertices;
  std::vector<ShapeTriList> tri_lists;
};
struct ShapeDistanceLevel {
  float selection = 0.0f;
  std::vector<int32_t> hierarchy;
  std::vector<ShapeSubObject> sub_objects;
};

std::optional<std::vector<ShapeVec3>> read_shape_points(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeVec3>> read_shape_normals(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeUv>> read_shape_uv_points(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeMatrix>> read_shape_matrices(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeTexture>> read_shape_textures(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeVtxState>> read_shape_vtx_states(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapePrimState>> read_shape_prim_states(ShapeBody body, const ShapeRecord& record);
// A table of string elements whose token is one of `element_tokens`.
std::optional<std::vector<std::string>> read_shape_name_list(ShapeBody body, const ShapeRecord& record,
                                                             std::initializer_list<uint32_t> element_tokens);
std::optional<std::vector<std::string>> read_shape_shader_names(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<std::string>> read_shape_filter_names(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeDistanceLevel>> read_shape_distance_levels(ShapeBody body,
                                                                          const ShapeRecord& record);
std::optional<ShapeSubObject> read_shape_sub_object(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<ShapeVertexRef>> read_shape_vertices(ShapeBody body, const ShapeRecord& record);
std::optional<std::vector<uint32_t>> read_shape_trilist(ShapeBody body, const ShapeRecord& record);
// A u32 count and exactly that many 32-bit values ending the record.
std::optional<std::vector<int32_t>> read_shape_u32_list(ShapeBody body, const ShapeRecord& record);

std::vector<ShapeAnimation> read_shape_animations(ShapeBody body, const ShapeRecord& record,
                                                  const std::vector<ShapeMatrix>& matrices);
void read_shape_controller(ShapeBody body, const ShapeRecord& record, ShapeAnimNode& node);

struct ShapeImageList {
  std::vector<std::string> names;
  std::string error;
};

ShapeImageList read_shape_images(const uint8_t* data, size_t size);
ShapeModel parse_binary_shape(const uint8_t* data, size_t size);

inline ShapeImageList read_shape_images(std::string_view body) {
  return read_shape_images(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}
inline ShapeModel parse_binary_shape(std::string_view body) {
  return parse_binary_shape(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

}  // namespace tarvelo::formats
