/*
 * Halves an RGBA8 image down to 1 by 1 with a rounded box average, returning the smaller levels
 * without the input itself, or nothing when a side is zero or the byte count does not fit the
 * dimensions.
 */
#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::formats {

std::vector<AceBytes> build_mip_chain(std::uint32_t width, std::uint32_t height, const AceBytes& pixels) {
  std::vector<AceBytes> levels;
  if (width == 0 || height == 0 || pixels.size() != std::uint64_t(width) * height * 4) return levels;
  std::uint32_t w = width, h = height;
  while (w > 1 || h > 1) {
    // Each side stops at 1 on its own: 8 by 2 gives 4 by 1, 2 by 1 and 1 by 1. An odd side above 1
    // leaves its last column or row out, as 5 becomes 2.
    const std::uint32_t nw = w > 1 ? w >> 1 : 1, nh = h > 1 ? h >> 1 : 1;
    const AceBytes* src = levels.empty() ? &pixels : &levels.back();
    AceBytes next(std::size_t(nw) * nh * 4);
    for (std::uint32_t y = 0; y < nh; ++y) {
      for (std::uint32_t x = 0; x < nw; ++x) {
        std::uint8_t* out = &next[(std::size_t(y) * nw + x) * 4];
        for (int c = 0; c < 4; ++c) {
          auto at = [&](std::uint32_t sx, std::uint32_t sy) {
            return unsigned((*src)[(std::size_t(sy) * w + sx) * 4 + c]);
          };
          if (w >= 2 && h >= 2) {
            out[c] = std::uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                   at(2 * x + 1, 2 * y + 1) + 2) >>
                                  2);
          } else if (w == 1) {
            out[c] = std::uint8_t((at(0, 2 * y) + at(0, 2 * y + 1) + 1) >> 1);
          } else {
            out[c] = std::uint8_t((at(2 * x, 0) + at(2 * x + 1, 0) + 1) >> 1);
          }
        }
      }
    }
    // src may point into levels, and growing the vector can move its elements, so the push waits
    // until the loops have finished reading.
    levels.push_back(std::move(next));
    w = nw;
    h = nh;
  }
  return levels;
}

}  // namespace tarvelo::formats
