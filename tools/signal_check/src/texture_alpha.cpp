/*
 * Looks up the alpha of a shape's texture at a texture coordinate, going from primitive state to
 * texture to image name. Decoded images are kept in the caller's cache by image number. The result
 * is -1 when the shape names no usable texture and -2 when the image cannot be loaded or is too
 * short.
 */
#include "file_name_part.h"
#include "tarvelo/tools/signal_shapes.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::tools {

namespace {

// Column or row of a wrapped coordinate; a coordinate that is no number samples the first.
uint64_t texel(float coordinate, uint32_t size) {
  const double c = coordinate;
  if (!std::isfinite(c)) return 0;
  // floor also wraps negative values: -0.25 becomes 0.75, which is column 3 of 4.
  const double fraction = c - std::floor(c);
  // A tiny negative coordinate can round to a fraction of exactly 1, hence the upper limit. The
  // size must not be zero, which the caller checks.
  return std::min<uint64_t>(static_cast<uint64_t>(fraction * size), size - 1);
}

}  // namespace

int32_t texture_alpha_at(TextureAlphaCache& cache, uint32_t prim_state, float u, float v) {
  if (!cache.shape) return -1;
  const formats::ShapeModel& shape = *cache.shape;
  if (prim_state >= shape.prim_states.size()) return -1;
  const formats::ShapePrimState& ps = shape.prim_states[prim_state];
  if (ps.texture_count == 0 || ps.first_texture >= shape.textures.size()) return -1;
  const uint32_t image = shape.textures[ps.first_texture].image;
  if (image >= shape.images.size()) return -1;

  // The entry is made before loading, so a failed load is remembered too and not tried again at
  // the next sample.
  const auto [it, fresh] = cache.cache.try_emplace(image);
  TextureAlphaEntry& entry = it->second;
  if (fresh && cache.vfs) {
    if (const auto path = cache.texture_folder.join(file_name_part(shape.images[image]))) {
      formats::AceDecodeResult decoded = formats::load_ace(*cache.vfs, *path);
      entry.image = std::move(decoded.image);
      entry.message = std::move(decoded.error);
    }
  }
  if (!entry.image) return -2;
  const formats::AceImage& img = *entry.image;
  // Dividing avoids an overflowing width times height. A 2 by 2 image needs 16 values: 16 / 4 / 2
  // gives 2 rows, while 12 values give 1 and are refused.
  if (img.width == 0 || img.height == 0 || img.pixels.size() / 4 / img.width < img.height) return -2;
  const uint64_t x = texel(u, img.width);
  const uint64_t y = texel(v, img.height);
  return img.pixels[(y * img.width + x) * 4 + 3];
}

}  // namespace tarvelo::tools
