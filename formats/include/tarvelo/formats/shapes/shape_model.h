#pragma once
// The flattened shape model: one vertex array and one index array for the whole shape, one draw
// per triangle list, the matrix hierarchy, the material tables and the animations.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::formats {

struct ShapeVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool operator==(const ShapeVec3&) const = default;
};

struct ShapeUv {
  float u = 0.0f, v = 0.0f;
  bool operator==(const ShapeUv&) const = default;
};

struct ShapeQuaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
  bool operator==(const ShapeQuaternion&) const = default;
};

struct ShapeVertex {
  ShapeVec3 position;
  ShapeUv uv;
  ShapeVec3 normal;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  bool operator==(const ShapeVertex&) const = default;
};

struct ShapeMatrix {
  // The 3x3 part by rows (elements 0..8), then the translation x, y, z (9..11).
  float transform[12] = {};
  std::string name;
  bool operator==(const ShapeMatrix&) const = default;
};

struct ShapeTexture {
  uint32_t image = 0;
  uint32_t filter_mode = 0;
  float mip_lod_bias = 0.0f;
  bool operator==(const ShapeTexture&) const = default;
};

struct ShapeVtxState {
  uint32_t flags = 0;
  int32_t matrix = 0;
  int32_t light_material = 0;
  uint32_t light_model_cfg = 0;
  bool operator==(const ShapeVtxState&) const = default;
};

struct ShapePrimState {
  uint32_t flags = 0;
  uint32_t first_texture = 0;
  uint32_t texture_count = 0;
  uint32_t shader = 0;
  int32_t vtx_state = -1;
  float z_bias = 0.0f;
  uint32_t alpha_test_mode = 0;
  uint32_t z_buffer_mode = 1;
  bool operator==(const ShapePrimState&) const = default;
};

struct ShapeDraw {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
  uint32_t prim_state = 0;
  int32_t matrix = 0;
  uint8_t distance_level = 0;
  bool operator==(const ShapeDraw&) const = default;
};

struct ShapePositionKey {
  uint32_t frame = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool operator==(const ShapePositionKey&) const = default;
};

struct ShapeRotationKey {
  uint32_t frame = 0;
  ShapeQuaternion rotation;
  bool operator==(const ShapeRotationKey&) const = default;
};

struct ShapeAnimNode {
  std::string name;
  int32_t matrix = -1;  // first matrix of the same name (ASCII case ignored), -1 for none
  std::vector<ShapePositionKey> position_keys;
  std::vector<ShapeRotationKey> rotation_keys;
  bool operator==(const ShapeAnimNode&) const = default;
};

struct ShapeAnimation {
  uint32_t frame_count = 0;
  uint32_t frame_rate = 0;
  std::vector<ShapeAnimNode> nodes;
  bool operator==(const ShapeAnimation&) const = default;
};

struct ShapeModel {
  std::vector<ShapeVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<ShapeMatrix> matrices;
  std::vector<int32_t> hierarchy;
  std::vector<ShapeTexture> textures;
  std::vector<std::string> shader_names;
  std::vector<std::string> texture_filter_names;
  std::vector<ShapeVtxState> vtx_states;
  std::vector<ShapePrimState> prim_states;
  std::vector<std::string> images;
  std::vector<ShapeDraw> draws;
  std::vector<float> lod_distances;
  std::vector<ShapeAnimation> animations;
  std::string error;

  bool operator==(const ShapeModel&) const = default;

  // Poses (key-frame times in frame units). Matrix 0 is never animated.
  std::vector<ShapeMatrix> pose_at(size_t animation, float time) const;
  ShapeMatrix node_matrix_at(size_t animation, size_t matrix, float time) const;
  float animation_frame_count(size_t animation, int32_t matrix) const;

  // File name (lower-cased, no folders) of the image that a primitive state's first texture shows.
  std::string prim_state_texture_name(size_t prim_state) const;
};

// The blend behind the pose queries: rewrites the rotation and/or translation of `matrix` from the
// node's keys at `time`.
void interpolate_keys(const ShapeAnimNode& node, float time, ShapeMatrix& matrix);
ShapeQuaternion slerp(const ShapeQuaternion& a, const ShapeQuaternion& b, float t);

}  // namespace tarvelo::formats
