// The cab screens' CPU side: premultiplied mip chains in linear light, the area a surface's
// content covers, and the size of its target.

#include "tarvelo/renderer/overlays/cab_screens.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// Fine enough for the steep dark end of the sRGB curve: there one output byte spans 1 / (255 *
// 12.92), about 0.0003, which is some five table steps.
constexpr int encode_entries = 16384;

// Atomic, so that the switch can be set on one thread while another reads it.
std::atomic<bool> supersampling{true};

const std::array<float, 256>& decode_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      // Byte 10 is 0.039 and takes the straight part, giving 0.0030; byte 128 takes the power
      // part, giving about 0.216.
      t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Built once per process; the static's initialisation is thread-safe.
const std::vector<uint8_t>& encode_table() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(encode_entries);
    for (int k = 0; k < encode_entries; ++k) {
      const double x = double(k) / (encode_entries - 1);
      const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
      t[size_t(k)] = uint8_t(std::lround(255.0 * std::clamp(e, 0.0, 1.0)));
    }
    return t;
  }();
  return table;
}

std::vector<uint8_t> encode(const std::vector<float>& linear) {
  const std::vector<uint8_t>& table = encode_table();
  std::vector<uint8_t> out(linear.size());
  for (size_t i = 0; i < linear.size(); ++i) {
    const float v = std::clamp(linear[i], 0.0f, 1.0f);
    // Each fourth value is alpha, which is stored linearly and bypasses the sRGB table. Adding 0.5
    // rounds to the nearest entry, and the clamp keeps the index at 16383 or below.
    out[i] = i % 4 == 3 ? uint8_t(std::lround(255.0f * v)) : table[size_t(v * (encode_entries - 1) + 0.5f)];
  }
  return out;
}

}  // namespace

void set_screen_supersampling(bool on) { supersampling = on; }
bool screen_supersampling() { return supersampling; }

// Returns the levels from full size down to 1x1, or nothing if a side is zero or the pixel count
// does not fit. Averages are taken from the float values, not from the encoded bytes, so rounding
// does not build up from level to level.
std::vector<std::vector<uint8_t>> premultiplied_chain(uint32_t width, uint32_t height,
                                                      const std::vector<uint8_t>& pixels) {
  if (width == 0 || height == 0 || pixels.size() != uint64_t{width} * height * 4) return {};
  const std::array<float, 256>& decode = decode_table();
  std::vector<float> linear(pixels.size());
  for (size_t p = 0; p < pixels.size(); p += 4) {
    const float a = pixels[p + 3] / 255.0f;
    // Weighting by alpha before averaging keeps the colour of transparent texels from bleeding
    // into their neighbours.
    for (size_t c = 0; c < 3; ++c) linear[p + c] = decode[pixels[p + c]] * a;
    linear[p + 3] = a;
  }
  std::vector<std::vector<uint8_t>> levels{encode(linear)};
  uint32_t w = width, h = height;
  while (w > 1 || h > 1) {
    // A side that has reached 1 stays there while the other goes on halving: 8x2, 4x1, 2x1, 1x1.
    const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    std::vector<float> next(size_t(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x) {
        // With a side of 1 both indices clamp to 0, so the same texel counts twice and the mean
        // stays right.
        const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (size_t c = 0; c < 4; ++c) {
          auto at = [&](uint32_t px, uint32_t py) { return linear[(size_t(py) * w + px) * 4 + c]; };
          next[(size_t(y) * nw + x) * 4 + c] = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) * 0.25f;
        }
      }
    linear = std::move(next);
    w = nw;
    h = nh;
    levels.push_back(encode(linear));
  }
  return levels;
}

ScreenArea screen_area(const std::vector<ScreenVertex>& vertices, const std::vector<ScreenDraw>& draws,
                       uint32_t surface) {
  // Starting from the unit square means that content can only widen the area, so its width and
  // height are at least 1 and the division in vs_content never meets zero. A vertex at x = 1.2
  // moves the right edge to 1.2; one at 3 is cut to 1.5.
  ScreenArea area{0.0f, 0.0f, 1.0f, 1.0f};
  for (const ScreenDraw& draw : draws) {
    if (draw.surface != surface) continue;
    for (uint64_t v = draw.first_vertex;
         v < uint64_t(draw.first_vertex) + draw.vertex_count && v < vertices.size(); ++v) {
      const glm::vec2 p = vertices[size_t(v)].local;
      area = {std::min(area.x, p.x), std::min(area.y, p.y), std::max(area.z, p.x), std::max(area.w, p.y)};
    }
  }
  return {std::max(area.x, -0.5f), std::max(area.y, -0.5f), std::min(area.z, 1.5f), std::min(area.w, 1.5f)};
}

uint32_t screen_target_side(float extent, float metres) {
  const double d = std::round(double(extent) * double(metres) * 5000.0) + 1.0;  // lround, without overflow
  // Written as a negation so that NaN also ends up at 64.
  if (!(d >= 64.0)) return 64;
  // The 1 added above and the cleared low bit round up to an even side: 999 gives 1000, and 1000
  // gives 1001 and then 1000 again.
  return uint32_t(std::min(2048.0, d)) & ~1u;
}

}  // namespace tarvelo::renderer
