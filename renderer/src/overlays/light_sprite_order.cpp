// The light sprites' built-in glow and their stable order by texture.

#include "tarvelo/renderer/overlays/light_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// Both the size up to which insertion sort does the whole job and the length of the first sorted
// runs for merging.
constexpr size_t run_length = 32;
// Sprites whose texture indices are all below this are sorted by counting.
constexpr uint32_t counted_textures = 1024;

// Needs at least one element. The strict comparison never moves a sprite past an equal one, which
// keeps the order stable.
void insertion_sort(LightSprite* first, LightSprite* last) {
  for (LightSprite* i = first + 1; i < last; ++i) {
    if (!(i->texture < (i - 1)->texture)) continue;
    LightSprite held = *i;
    LightSprite* j = i;
    for (; j > first && held.texture < (j - 1)->texture; --j) *j = *(j - 1);
    *j = held;
  }
}

// Merges [a, mid) and [mid, b) of `from` into `to`, the left run winning ties.
void merge(const LightSprite* from, LightSprite* to, size_t a, size_t mid, size_t b) {
  size_t i = a, j = mid, k = a;
  while (i < mid && j < b) to[k++] = from[j].texture < from[i].texture ? from[j++] : from[i++];
  while (i < mid) to[k++] = from[i++];
  while (j < b) to[k++] = from[j++];
}

}  // namespace

// Returns 64 by 64 RGBA pixels, white throughout, with the glow's shape in alpha alone.
std::vector<uint8_t> light_glow_pixels() {
  constexpr int size = 64;
  std::vector<uint8_t> pixels(size * size * 4, 255);
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) {
      const double x = 2.0 * (j + 0.5) / size - 1.0, y = 2.0 * (i + 0.5) / size - 1.0;
      const double r = std::sqrt(x * x + y * y);
      // A faint halo reaches r = 1, and a core is full up to 0.35 and gone at 0.55. At r = 0.45
      // they give 0.106 + 0.5, so alpha 154.
      const double halo = std::pow(std::clamp(1.0 - r, 0.0, 1.0), 2.0) * 0.35;
      const double core = std::clamp((0.55 - r) / 0.2, 0.0, 1.0);
      pixels[size_t(i * size + j) * 4 + 3] = uint8_t(255.0 * std::clamp(halo + core, 0.0, 1.0));
    }
  return pixels;
}

// The second vector is scratch space; its contents afterwards mean nothing.
void sort_sprites_by_texture(std::vector<LightSprite>& sprites, std::vector<LightSprite>& temporary) {
  const size_t n = sprites.size();
  if (n <= run_length) {
    if (n > 1) insertion_sort(sprites.data(), sprites.data() + n);
    return;
  }
  // A frame's few textures: each sprite is moved once, straight to its place.
  std::array<size_t, counted_textures + 1> place{};
  bool counted = true;
  for (const LightSprite& s : sprites) {
    if (s.texture >= counted_textures) {
      counted = false;
      break;
    }
    // Counted one place up, so the running sums become start positions: textures 2, 0, 2 start at
    // 0 for texture 0 and at 1 for texture 2.
    ++place[s.texture + 1];
  }
  if (counted) {
    for (uint32_t t = 1; t < counted_textures; ++t) place[t] += place[t - 1];
    temporary.resize(n);
    for (const LightSprite& s : sprites) temporary[place[s.texture]++] = s;
    sprites.swap(temporary);
    return;
  }
  for (size_t a = 0; a < n; a += run_length)
    insertion_sort(sprites.data() + a, sprites.data() + std::min(n, a + run_length));
  // It may be longer than n; the excess is ignored.
  if (temporary.size() < n) temporary.resize(n);
  LightSprite* from = sprites.data();
  LightSprite* to = temporary.data();
  for (size_t width = run_length; width < n; width *= 2) {
    for (size_t a = 0; a < n; a += 2 * width) {
      const size_t mid = std::min(n, a + width), b = std::min(n, a + 2 * width);
      merge(from, to, a, mid, b);
    }
    std::swap(from, to);
  }
  // After an odd number of passes the result lies in the scratch: 50 sprites take one pass and are
  // copied back, 100 take two and are not.
  if (from != sprites.data()) std::copy(from, from + n, sprites.data());
}

}  // namespace tarvelo::renderer
