// The shape token dictionary shared by the text converter and (by id) the binary reader.
#include <tarvelo/formats/shape_text.h>

#include <unordered_set>

namespace tarvelo::formats {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Lookup is case-sensitive and the keys are lower case: a caller must lower a name
// before searching.
const std::unordered_map<std::string, ShapeTokenInfo>& shape_token_dictionary() {
  // Names must be unique. If a name were listed twice, the map would silently keep one entry and
  // drop the other, with no compile error.
  static const std::unordered_map<std::string, ShapeTokenInfo> dictionary = {
      {"shape", {71, ""}},           {"shader_names", {72, "C"}},
      {"shader_name", {73, "s"}},    {"named_shader", {129, "s"}},
      {"texture_filter_names", {74, "C"}}, {"named_filter_mode", {125, "s"}},
      {"points", {7, "C"}},          {"point", {2, "fff"}},
      {"uv_points", {9, "C"}},       {"uv_point", {8, "ff"}},
      {"normals", {5, "C"}},         {"vector", {3, "fff"}},
      {"matrices", {66, "C"}},       {"matrix", {65, "ffffffffffff"}},
      {"images", {14, "C"}},         {"image", {13, "s"}},
      {"textures", {16, "C"}},       {"texture", {15, "uufx"}},
      {"vtx_states", {47, "C"}},     {"vtx_state", {46, "xuuux"}},
      {"prim_states", {55, "C"}},    {"prim_state", {54, "xufuuuu"}},
      {"tex_idxs", {61, "Nu*"}},     {"lod_controls", {31, "C"}},
      {"lod_control", {32, ""}},     {"distance_levels", {36, "C"}},
      {"distance_level", {37, ""}},  {"distance_level_header", {34, ""}},
      {"dlevel_selection", {35, "f"}}, {"hierarchy", {67, "Nu*"}},
      {"sub_objects", {38, "C"}},    {"sub_object", {39, ""}},
      {"vertices", {50, "C"}},       {"vertex", {48, "xuuxx"}},
      {"vertex_uvs", {49, "Nu*"}},   {"primitives", {53, "C"}},
      {"prim_state_idx", {56, "u"}}, {"indexed_trilist", {60, ""}},
      {"vertex_idxs", {63, "Nu*"}},  {"animations", {29, "C"}},
      {"animation", {28, "uu"}},     {"anim_nodes", {27, "C"}},
      {"anim_node", {26, ""}},       {"controllers", {25, "C"}},
      {"tcb_rot", {24, "C"}},        {"tcb_key", {20, "uf*"}},
      {"slerp_rot", {23, "uffff"}},  {"linear_pos", {21, "C"}},
      {"linear_key", {19, "ufff"}},
  };
  return dictionary;
}

// Answers whether a name is known at all, which is wider than having a dictionary entry: "volumes"
// is known, yet a search of the dictionary does not find it. Code that needs the entry must
// therefore still test the result of its own lookup. As with the dictionary, "Points" is unknown
// while "points" is known.
bool is_known_shape_token(std::string_view lower_name) {
  // The views point at string literals, which last as long as the program; a view of a temporary
  // string would dangle in this static set.
  static const std::unordered_set<std::string_view> others = {
      "shape_header", "volumes", "vol_sphere", "light_materials", "light_material", "light_model_cfgs",
      "light_model_cfg", "uv_ops", "uv_op_copy", "uv_op_reflectmapfull", "uv_op_reflectmap",
      "uv_op_uniformscale", "uv_op_nonuniformscale", "colours", "colour", "packed_colour", "quaternion",
      "sort_vectors", "distance_levels_header", "dlevel_bias", "sub_object_header", "geometry_info",
      "geometry_nodes", "geometry_node", "geometry_node_map", "cullable_prims", "vertex_sets", "vertex_set",
      "normal_idxs", "flags", "comment", "skip", "_skip", "_info", "tcb_pos", "anim", "texture_filter_name",
      "indexed_point_list", "point_list", "indexed_line_list", "lod_control_header",
  };
  const auto& dictionary = shape_token_dictionary();
  // The dictionary is keyed by std::string, so its search needs a copy of the name, while the set
  // takes the view directly.
  return dictionary.find(std::string(lower_name)) != dictionary.end() || others.count(lower_name) != 0;
}

}  // namespace tarvelo::formats
