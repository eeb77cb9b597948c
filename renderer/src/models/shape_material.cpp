/*
 * Works out from a shape's prim states how a primitive is shaded and blended and in which pass it
 * is drawn. Shader and filter names become small numbers through lowercase tables, and
 * primitive_material combines them with the state's alpha, depth and light settings. For the
 * passes, shape_shader_mask condenses the whole shape into two bits, alpha_mode joins that mask
 * with the object's flags, and primitive_in_pass weighs the mode, the mask and the primitive's
 * blend bits. The mode passed in should come from the same mask and flags.
 */
#include "tarvelo/renderer/models/shape_material.h"

#include "tarvelo/formats/shapes/shape_model.h"

#include <array>
#include <utility>

namespace tarvelo::renderer {

namespace {

// ASCII case-insensitive equality; bytes above 127 compare as they are.
bool same_name(std::string_view name, std::string_view lower) {
  // Only `name` is folded, so the second argument and the table entries must be lowercase already.
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

template <size_t N, typename T>
T lookup(std::string_view name, const std::array<std::pair<std::string_view, T>, N>& table) {
  for (const auto& [text, value] : table)
    if (same_name(name, text)) return value;
  // An unknown name gives 0, which is why no table entry may use 0 as its value.
  return T{};
}

constexpr std::array<std::pair<std::string_view, uint32_t>, 5> shader_names{
    {{"tex", 1}, {"texdiff", 2}, {"blendatex", 3}, {"blendatexdiff", 4}, {"gloss", 5}}};

// Some filters have two spellings with one number: "mipnearest" and "linearmipnearest" both give
// 4.
constexpr std::array<std::pair<std::string_view, int>, 8> filter_names{{{"nearest", 1},
                                                                        {"linear", 2},
                                                                        {"nearestmipnearest", 3},
                                                                        {"linearmipnearest", 4},
                                                                        {"mipnearest", 4},
                                                                        {"nearestmiplinear", 5},
                                                                        {"linearmiplinear", 6},
                                                                        {"miplinear", 6}}};

bool blending_kind(uint32_t kind) { return kind == 3 || kind == 4; }

// The shader kind of a state's shader name; nothing when the index is out of range.
bool state_shader_kind(const formats::ShapeModel& shape, const formats::ShapePrimState& state,
                       uint32_t& kind) {
  if (state.shader >= shape.shader_names.size()) return false;
  kind = shader_kind_from_name(shape.shader_names[state.shader]);
  return true;
}

}  // namespace

uint32_t shader_kind_from_name(std::string_view name) { return lookup(name, shader_names); }

// The two additive names are recognised here alone; shader_kind_from_name gives 0 for them.
uint32_t layer_shader_kind_from_name(std::string_view name) {
  if (same_name(name, "addatex")) return 6;
  if (same_name(name, "addatexdiff")) return 7;
  return shader_kind_from_name(name);
}

bool shader_kind_blends(uint32_t kind) { return blending_kind(kind) || kind == 6 || kind == 7; }

int filter_from_name(std::string_view name) { return lookup(name, filter_names); }

ShapeMaterial primitive_material(const formats::ShapeModel& shape, const formats::ShapePrimState& state) {
  ShapeMaterial m;
  // The result can be ignored: when the index is out of range, shader_kind keeps the default of
  // ShapeMaterial.
  state_shader_kind(shape, state, m.shader_kind);
  if (state.vtx_state >= 0 && size_t(state.vtx_state) < shape.vtx_states.size())
    m.light_material = shape.vtx_states[size_t(state.vtx_state)].light_material;
  if (state.first_texture < shape.textures.size()) {
    const formats::ShapeTexture& texture = shape.textures[state.first_texture];
    m.lod_bias = texture.mip_lod_bias;
    if (texture.filter_mode < shape.texture_filter_names.size())
      m.filter_kind = filter_from_name(shape.texture_filter_names[texture.filter_mode]);
  }
  m.alpha_tested = state.alpha_test_mode != 0;
  m.depth_write = state.z_buffer_mode != 3;
  // Alpha testing takes precedence over blending: "blendatexdiff" is kind 4 and blended, but with
  // a nonzero alpha_test_mode the blended bit stays off.
  if (blending_kind(m.shader_kind) && !m.alpha_tested) m.blend_bits |= blend_bit_blended;
  if (!m.depth_write) m.blend_bits |= blend_bit_no_depth;
  const bool unlit = m.light_material == -11 || m.shader_kind == 1 || m.shader_kind == 3 ||
                     m.shader_kind == 6 || (state.flags & 0x100) != 0;
  // All unlit cases share lighting kind 3. A "texdiff" state has kind 2 and normally keeps it, but
  // with light material -11 its lighting kind becomes 3 while shader_kind stays 2.
  m.lighting_kind = unlit ? 3 : m.shader_kind;
  return m;
}

uint32_t material_blend_flags(const ShapeMaterial& material) {
  if (!blending_kind(material.shader_kind)) return 0;
  return material.alpha_tested ? 256 : 1;
}

uint16_t shape_shader_mask(const formats::ShapeModel& shape) {
  // Bit 1 says that some state blends without alpha testing, bit 2 that some state does not write
  // depth. One "blendatex" state without alpha test and with z_buffer_mode 3 gives mask 3.
  uint16_t mask = 0;
  for (const formats::ShapePrimState& state : shape.prim_states) {
    uint32_t kind = 0;
    // The call has to stand first in the condition, since it fills `kind` for the test after it.
    if (state_shader_kind(shape, state, kind) && blending_kind(kind) && state.alpha_test_mode == 0) mask |= 1;
    if (state.z_buffer_mode == 3) mask |= 2;
  }
  return mask;
}

int alpha_mode(uint16_t shape_mask, uint32_t object_flags) {
  // The opaque flag wins when both flags are set. Without either, a shape with mask 3 gets mode 2
  // and one with mask 2 gets mode 1.
  if (object_flags & object_flag_opaque) return 0;
  if (object_flags & object_flag_alpha_pass) return -1;
  return (shape_mask & 1) ? 2 : 1;
}

bool primitive_in_pass(int pass, int alpha_mode, uint16_t shape_mask, uint16_t blend_bits,
                       uint32_t object_flags) {
  if (pass == 1) {
    if (uint32_t(alpha_mode) > 2) return false;  // -2 and -1 taken as unsigned are large
    // Pass 1 serves modes 0, 1 and 2 alike, but leaves out primitives that blend or skip depth
    // writes when the mask is nonzero.
    return !(shape_mask != 0 && (blend_bits & (blend_bit_blended | blend_bit_no_depth)) != 0);
  }
  // Any other pass takes just the objects whose mode equals it. With mask 1 and mode 2, a blended
  // primitive fails pass 1 and is accepted in pass 2.
  if (pass != alpha_mode) return false;
  switch (pass) {
    case -1:
      // Objects of mode -1 are shut out of pass 1, so their unblended primitives are accepted
      // here.
      return (blend_bits & blend_bit_blended) == 0;
    case 0:
      return (blend_bits & blend_bit_no_depth) != 0;
    case 2:
      return (blend_bits & blend_bit_blended) != 0 &&
             ((blend_bits & blend_bit_no_depth) == 0 || (object_flags & object_flag_opaque) == 0);
    default:
      return true;
  }
}

}  // namespace tarvelo::renderer
