#pragma once
// The few numbers the model renderer draws a shape primitive with, taken from the names and
// numbers its shape file stores, and the tests that sort primitives into draw passes.

#include <cstdint>
#include <string_view>

namespace tarvelo::formats {
struct ShapeModel;
struct ShapePrimState;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {

// Shader kinds: 0 any other name, 1 "tex", 2 "texdiff", 3 "blendatex", 4 "blendatexdiff", 5 "gloss",
// and for sky layers only 6 "addatex", 7 "addatexdiff". Names are compared in ASCII lower case.
uint32_t shader_kind_from_name(std::string_view name);
uint32_t layer_shader_kind_from_name(std::string_view name);
bool shader_kind_blends(uint32_t kind);  // 3, 4, 6 and 7

// Filter kinds: 0 any other name, 1 "nearest", 2 "linear", 3 "nearestmipnearest",
// 4 "linearmipnearest" or "mipnearest", 5 "nearestmiplinear", 6 "linearmiplinear" or "miplinear".
int filter_from_name(std::string_view name);

inline constexpr int light_material_default = -5;
inline constexpr uint8_t blend_bit_blended = 1;   // shader kind 3 or 4 without alpha test
inline constexpr uint8_t blend_bit_no_depth = 2;  // z-buffer mode 3: tested, not written

struct ShapeMaterial {
  uint32_t shader_kind = 0;
  uint32_t lighting_kind = 0;  // the shader kind lighting goes by; 3 where drawn without diffuse light
  int32_t light_material = light_material_default;
  bool alpha_tested = false;
  bool depth_write = true;
  uint8_t blend_bits = 0;
  int32_t filter_kind = 0;
  float lod_bias = 0.0f;
};

// Indices out of range leave the defaults in place; never fails.
ShapeMaterial primitive_material(const formats::ShapeModel& shape, const formats::ShapePrimState& state);
// 1 for a blended primitive, 256 for an alpha-tested one of a blending shader, else 0.
uint32_t material_blend_flags(const ShapeMaterial& material);
// Bit 0: some state blends without alpha test; bit 1: some state does not write depth.
uint16_t shape_shader_mask(const formats::ShapeModel& shape);

inline constexpr uint32_t object_flag_opaque = 0x200000;
inline constexpr uint32_t object_flag_alpha_pass = 0x40000;
// An instance's alpha mode: 0, -1, 2 or 1 (see primitive_in_pass).
int alpha_mode(uint16_t shape_mask, uint32_t object_flags);
// Whether a primitive with those blend bits is drawn in the pass for an instance of that alpha mode.
bool primitive_in_pass(int pass, int alpha_mode, uint16_t shape_mask, uint16_t blend_bits,
                       uint32_t object_flags);

}  // namespace tarvelo::renderer
