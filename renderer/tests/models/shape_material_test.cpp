// The numbers a primitive is drawn with, from the names and numbers its shape stores, and the
// passes primitives are sorted into.

#include "tarvelo/renderer/models/shape_material.h"

#include "tarvelo/formats/shapes/shape_model.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::renderer {
namespace {

// Checks, without any GPU, how the names and numbers stored in a shape become drawing parameters,
// and which passes a primitive then belongs to. Names turn into shader and filter kinds;
// primitive_material combines those with a state's texture, vertex state and depth mode; the blend
// bits of all states merge into the shape's mask; and primitive_in_pass decides from mask, bits,
// alpha mode and flags. Two helpers, material_shape and state, supply the inputs for the material
// and mask tests. Expected values stand in tables, so a new rule needs a new row.
TEST(ShapeMaterial, NamesGiveKindsInAnyCase) {
  const std::pair<const char*, uint32_t> shaders[] = {
      {"BlendATexDiff", 4}, {"blendatexdiff", 4}, {"BLENDATEXDIFF", 4}, {"BlendATexDif", 0}, {"Tex", 1},
      {"TexDiff", 2},       {"BlendATex", 3},     {"Gloss", 5},         {"AddATex", 0},      {"", 0}};
  for (auto [name, kind] : shaders) EXPECT_EQ(shader_kind_from_name(name), kind) << name;
  // Layers have their own lookup: "AddATex" is kind 6 here but 0 as a primitive's shader. Unknown
  // names give 0 in both.
  const std::pair<const char*, uint32_t> layers[] = {
      {"AddATex", 6}, {"addatexdiff", 7}, {"texdiff", 2}, {"x", 0}};
  for (auto [name, kind] : layers) EXPECT_EQ(layer_shader_kind_from_name(name), kind) << name;
  // Runs to 8, beyond the kinds named above, so that higher numbers are also known not to blend.
  for (uint32_t kind = 0; kind < 9; ++kind)
    EXPECT_EQ(shader_kind_blends(kind), kind == 3 || kind == 4 || kind == 6 || kind == 7) << kind;

  // The whole name has to match: "miplinea" and "linear" followed by two non-ASCII bytes both give
  // 0. Short forms are aliases, as "MipLinear" gives 6 like "LinearMipLinear".
  const std::pair<const char*, int> filters[] = {{"MipLinear", 6},
                                                 {"linearmiplinear", 6},
                                                 {"LinearMipLinear", 6},
                                                 {"nearestmiplinear", 5},
                                                 {"Nearest", 1},
                                                 {"LINEAR", 2},
                                                 {"NearestMipNearest", 3},
                                                 {"LinearMipNearest", 4},
                                                 {"mipnearest", 4},
                                                 {"miplinea", 0},
                                                 {"", 0},
                                                 {"linear\xC3\xA9", 0}};
  for (auto [name, kind] : filters) EXPECT_EQ(filter_from_name(name), kind) << name;
}

// Three shaders, two filters, two textures and two vertex states, so an index above these is out
// of range in the cases below. The primitive states stay empty for the caller to add.
formats::ShapeModel material_shape() {
  formats::ShapeModel shape;
  shape.shader_names = {"Tex", "BlendATexDiff", "TexDiff"};
  shape.texture_filter_names = {"MipLinear", "Nearest"};
  shape.textures = {{0, 0, -1.5f}, {1, 7, 0.5f}};  // the second names a filter that is not there
  shape.vtx_states.resize(2);
  shape.vtx_states[0].light_material = -8;
  shape.vtx_states[1].light_material = -11;
  return shape;
}

// By default a state has no vertex state (-1), uses texture 0 and sets no flags.
formats::ShapePrimState state(uint32_t shader, uint32_t alpha_test, uint32_t z_buffer, int32_t vtx_state = -1,
                              uint32_t texture = 0, uint32_t flags = 0) {
  formats::ShapePrimState s;
  s.shader = shader;
  s.alpha_test_mode = alpha_test;
  s.z_buffer_mode = z_buffer;
  s.vtx_state = vtx_state;
  s.first_texture = texture;
  s.flags = flags;
  return s;
}

TEST(ShapeMaterial, PrimitiveMaterialsFromTheirStates) {
  const formats::ShapeModel shape = material_shape();
  struct Case {
    const char* what;
    formats::ShapePrimState state;
    uint32_t shader, lighting;
    int light;
    bool alpha_tested, depth_write;
    uint8_t bits;
    int filter;
    float bias;
    uint32_t blend_flags;
  };
  // Each bad index falls back on its own. Shader 9 gives kind 0, a missing vertex state gives
  // light -5, and texture 2 gives filter 0 and bias 0. A texture whose filter index is bad loses
  // only the filter: texture 1 names filter 7, gets 0, and keeps its bias 0.5. Blend bit 1 needs a
  // blending shader without alpha test; bit 2 comes from depth mode 3, so state(1, 0, 3) has bits
  // 3.
  const Case cases[] = {
      {"blending shader, alpha-tested", state(1, 1, 1), 4, 4, -5, true, true, 0, 6, -1.5f, 256},
      {"blending shader, blended", state(1, 0, 1), 4, 4, -5, false, true, 1, 6, -1.5f, 1},
      {"blended, depth tested only", state(1, 0, 3), 4, 4, -5, false, false, 3, 6, -1.5f, 1},
      {"unlit shader", state(0, 0, 1, 0), 1, 3, -8, false, true, 0, 6, -1.5f, 0},
      {"shader out of range", state(9, 0, 1, 5, 2), 0, 0, -5, false, true, 0, 0, 0.0f, 0},
      {"out of range, HalfBright", state(9, 0, 1, 1), 0, 3, -11, false, true, 0, 6, -1.5f, 0},
      {"out of range, flag 0x100", state(9, 0, 1, -1, 0, 0x100), 0, 3, -5, false, true, 0, 6, -1.5f, 0},
      {"filter out of range", state(2, 0, 3, -1, 1), 2, 2, -5, false, false, 2, 0, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShapeMaterial m = primitive_material(shape, c.state);
    EXPECT_EQ(m.shader_kind, c.shader);
    EXPECT_EQ(m.lighting_kind, c.lighting);
    EXPECT_EQ(m.light_material, c.light);
    EXPECT_EQ(m.alpha_tested, c.alpha_tested);
    EXPECT_EQ(m.depth_write, c.depth_write);
    EXPECT_EQ(m.blend_bits, c.bits);
    EXPECT_EQ(m.filter_kind, c.filter);
    EXPECT_EQ(m.lod_bias, c.bias);
    // Only alpha test (256) and blending (1) show in these flags; the depth bit does not, so bits
    // 3 still give 1 and bits 2 give 0.
    EXPECT_EQ(material_blend_flags(m), c.blend_flags);
  }
}

TEST(ShapeMaterial, ShapeMaskAndAlphaModes) {
  formats::ShapeModel shape = material_shape();
  // None of these sets a blend bit: the first has a blending shader but is alpha-tested, and the
  // others do not blend.
  shape.prim_states = {state(1, 1, 1), state(9, 0, 1), state(0, 0, 1)};
  EXPECT_EQ(shape_shader_mask(shape), 0);
  shape.prim_states.push_back(state(1, 0, 1));
  EXPECT_EQ(shape_shader_mask(shape), 1);
  shape.prim_states.push_back(state(9, 0, 3));
  // The mask is the union of the states' bits: 1 from the blended state and 2 from the one that
  // only tests depth.
  EXPECT_EQ(shape_shader_mask(shape), 3);

  EXPECT_EQ(alpha_mode(0, 0x200000), 0);
  // Both flags are set here and 0x200000 decides; with 0x40000 alone the result is -1.
  EXPECT_EQ(alpha_mode(1, 0x240000), 0);
  EXPECT_EQ(alpha_mode(1, 0x40000), -1);
  EXPECT_EQ(alpha_mode(1, 0), 2);
  EXPECT_EQ(alpha_mode(2, 0), 1);
  EXPECT_EQ(alpha_mode(0, 0x1000), 1);
}

// The sorting table, case by case: pass 1 takes every instance of alpha mode 0 to 2 unless the
// shape blends or skips depth somewhere and this primitive does; passes -1, 0 and 2 take their own
// alpha mode with conditions on the blend bits; other passes take their own alpha mode.
bool listed_in_pass(int pass, int a, uint16_t mask, uint16_t bits, uint32_t flags) {
  const bool blended = bits & 1, no_depth = bits & 2;
  // A nonzero mask alone excludes nothing: with mask 1, a primitive with bits 0 stays in pass 1
  // and one with bits 1 leaves it.
  if (pass == 1) return (a == 0 || a == 1 || a == 2) && !(mask != 0 && (blended || no_depth));
  if (a != pass) return false;
  if (pass == -1) return !blended;
  if (pass == 0) return no_depth;
  // With bits 3, flag 0x200000 keeps the primitive out of pass 2; with bits 1 the same flag
  // changes nothing.
  if (pass == 2) return blended && (!no_depth || !(flags & 0x200000));
  return true;
}

TEST(ShapeMaterial, PrimitivesInPassesOverEveryCombination) {
  int accepted = 0;
  // 7 passes, 6 alpha modes, 4 masks, 4 bit sets and 3 flag values make 2016 combinations. Pass 4
  // has no equal alpha mode in the list, so it must stay empty.
  for (int pass : {-2, -1, 0, 1, 2, 3, 4})
    for (int a : {-2, -1, 0, 1, 2, 3})
      for (uint16_t mask : std::initializer_list<uint16_t>{0, 1, 2, 3})
        for (uint16_t bits : std::initializer_list<uint16_t>{0, 1, 2, 3})
          for (uint32_t flags : {0u, 0x40000u, 0x200000u}) {
            const bool in = primitive_in_pass(pass, a, mask, bits, flags);
            accepted += in;
            EXPECT_EQ(in, listed_in_pass(pass, a, mask, bits, flags))
                << "pass " << pass << " alpha mode " << a << " mask " << mask << " bits " << bits << " flags "
                << flags;
          }
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tarvelo::renderer
