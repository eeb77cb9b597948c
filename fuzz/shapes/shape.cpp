// Shapes in every envelope (binary, compressed, text), flattened, and posed as the renderer does.

#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_envelope.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)formats::describe_shape_envelope(data, size);
  const formats::ShapeBytes bytes = formats::detect_shape_representation(data, size);
  // The parsers below take the unwrapped body, so input without a usable envelope stops here.
  if (!bytes.ok) return 0;
  (void)formats::read_shape_images(bytes.body);
  const formats::ShapeModel model = formats::parse_binary_shape(bytes.body);
  if (!model.error.empty()) return 0;
  // The caps bound the work when a small input declares long tables: at most 64 texture names, and
  // 4 animations, each posed at 0.5.
  for (std::size_t i = 0; i < model.prim_states.size() && i < 64; ++i) (void)model.prim_state_texture_name(i);
  for (std::size_t a = 0; a < model.animations.size() && a < 4; ++a) {
    (void)model.pose_at(a, 0.5f);
    (void)model.animation_frame_count(a, -1);
  }
  return 0;
}
