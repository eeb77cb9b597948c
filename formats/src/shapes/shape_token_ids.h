/*
 * Gives names to the numeric tokens that mark records in a binary shape, so that readers such as
 * those for the tables can compare a record's token with a constant. The numbers are part of the
 * stored data, so changing one makes the readers refuse or misread existing shapes. Being inline
 * constexpr, the constants can be included in many source files without clashing definitions.
 */
#pragma once
// Token ids of the shape records that the binary reader looks at.

#include <cstdint>

namespace tarvelo::formats::token {

inline constexpr uint32_t point = 2, vector = 3, normals = 5, points = 7, uv_point = 8, uv_points = 9;
inline constexpr uint32_t image = 13, images = 14, texture = 15, textures = 16;
inline constexpr uint32_t linear_key = 19, tcb_key = 20, linear_pos = 21, slerp_rot = 23, tcb_rot = 24;
inline constexpr uint32_t controllers = 25, anim_node = 26, anim_nodes = 27, animation = 28, animations = 29;
inline constexpr uint32_t lod_controls = 31, lod_control = 32, distance_level_header = 34;
inline constexpr uint32_t dlevel_selection = 35, distance_levels = 36, distance_level = 37;
inline constexpr uint32_t sub_objects = 38, sub_object = 39, vtx_state = 46, vtx_states = 47;
inline constexpr uint32_t vertex = 48, vertex_uvs = 49, vertices = 50, primitives = 53;
inline constexpr uint32_t prim_state = 54, prim_states = 55, prim_state_idx = 56;
inline constexpr uint32_t indexed_trilist = 60, tex_idxs = 61, vertex_idxs = 63;
inline constexpr uint32_t matrix = 65, matrices = 66, hierarchy = 67, shape = 71;
inline constexpr uint32_t shader_names = 72, shader_name = 73, texture_filter_names = 74;
inline constexpr uint32_t named_filter_mode = 125, named_shader = 129;

}  // namespace tarvelo::formats::token
