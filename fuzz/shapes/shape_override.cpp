// Light overrides of a shape's materials: read, written back, and applied to a small model.

#include <tarvelo/formats/shapes/shape_override.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::ShapeOverride list = formats::parse_prim_state_override(tarvelo::fuzz::as_text(data, size));
  (void)formats::parse_prim_state_override(formats::write_shape_override(list));

  // Primitive state 1 leads through texture 1 to image 1, "b.ace", and through vertex state 1 to
  // light material -5. State 2 names vertex state 7 although only two exist, so the override also
  // meets an index out of range.
  formats::ShapeModel model;
  model.images = {"a.ace", "b.ace"};
  model.textures.resize(2);
  model.textures[1].image = 1;
  model.vtx_states.resize(2);
  model.vtx_states[1].light_material = -5;
  model.prim_states.resize(3);
  model.prim_states[1].first_texture = 1;
  model.prim_states[1].texture_count = 1;
  model.prim_states[1].vtx_state = 1;
  model.prim_states[2].vtx_state = 7;
  (void)formats::apply_shape_override(model, list);
  return 0;
}
