// The train checker's cab screen pictures: 400 textured triangles over a 256 x 256 texture drawn
// onto a 0.2 x 0.15 m screen by the checker's rasteriser, against the same triangles' pixel boxes
// filled with the same nearest texels by a plain loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/tools/cab_screens_ppm.h"

namespace {

using tarvelo::renderer::ScreenVertex;
using tarvelo::tools::CabScreenImage;
using tarvelo::tools::ScreenRectangle;
using tarvelo::tools::ScreenTexel;

// Paints one grid of textured quads into a float picture in two ways and times both. The texture
// and the vertex list are built on first use and shared, so both cases read identical input. Each
// case makes its own picture before timing starts, then in each iteration resets it to 0.08 and
// paints the whole list. rasterise hands the list to draw_screen_triangles, while plain_fill maps
// the vertices to pixels and looks up the texels itself.
const ScreenRectangle kScreen{{-0.45f, 2.55f, 4.3f}, {-0.25f, 2.55f, 4.3f}, {-0.25f, 2.40f, 4.3f}};
constexpr int kColumns = 20, kRows = 10;  // 200 quads, 400 triangles
constexpr std::uint32_t kTextureSide = 256;

const std::vector<std::uint8_t>& texels() {
  static const std::vector<std::uint8_t> t = [] {
    std::vector<std::uint8_t> out(kTextureSide * kTextureSide * 4);
    // The fixed seed gives the same bytes in every run. The unsigned product wraps at 32 bits, and
    // the top byte of each state becomes a channel.
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : out) {
      seed = seed * 1664525u + 1013904223u;
      b = std::uint8_t(seed >> 24);
    }
    return out;
  }();
  return t;
}

ScreenVertex at(float s, float t) {
  ScreenVertex v;
  // t runs down the picture while y runs up, hence the minus: s = 0.5, t = 1 lands at x = -0.35, y
  // = 2.40.
  v.position = {kScreen.p0[0] + 0.2f * s, kScreen.p0[1] - 0.15f * t, kScreen.p0[2]};
  v.uv = {s, t};
  return v;
}

const std::vector<ScreenVertex>& triangles() {
  static const std::vector<ScreenVertex> list = [] {
    std::vector<ScreenVertex> out;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        // Neighbouring cells get their shared edge from the same division, so it is bit for bit
        // equal and leaves no gap.
        const float s0 = float(c) / kColumns, s1 = float(c + 1) / kColumns;
        const float t0 = float(r) / kRows, t1 = float(r + 1) / kRows;
        for (const auto& [s, t] : {std::pair{s0, t0}, {s1, t0}, {s1, t1}, {s0, t0}, {s1, t1}, {s0, t1}})
          out.push_back(at(s, t));
      }
    return out;
  }();
  return list;
}

CabScreenImage blank() {
  bool too_large = false;
  return *tarvelo::tools::blank_screen_image(kScreen, too_large);
}

void rasterise(benchmark::State& state) {
  CabScreenImage image = blank();
  const ScreenTexel texture{kTextureSide, kTextureSide, texels().data()};
  for (auto _ : state) {
    std::fill(image.values.begin(), image.values.end(), 0.08f);
    tarvelo::tools::draw_screen_triangles(image, kScreen, triangles(), texture, false);
    benchmark::DoNotOptimize(image.values.data());
  }
}

void plain_fill(benchmark::State& state) {
  CabScreenImage image = blank();
  const std::vector<ScreenVertex>& list = triangles();
  const std::uint8_t* tex = texels().data();
  const double ox = kScreen.p0[0], oy = kScreen.p0[1];
  const double sx = image.width / 0.2, sy = image.height / 0.15;
  for (auto _ : state) {
    std::fill(image.values.begin(), image.values.end(), 0.08f);
    for (size_t k = 0; k + 3 <= list.size(); k += 3) {
      double X[3], Y[3];
      for (int i = 0; i < 3; ++i) {
        X[i] = (list[k + size_t(i)].position.x - ox) * sx;
        Y[i] = (oy - list[k + size_t(i)].position.y) * sy;
      }
      // The texture point of a pixel centre as an affine map of the picture coordinates.
      const double area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
      // The area is signed, and its sign cancels in w1 and w2, so either winding works. A triangle
      // without area would divide by zero; the grid has none.
      const double inv = 1.0 / area;
      const auto& a = list[k].uv;
      const auto& b = list[k + 1].uv;
      const auto& c = list[k + 2].uv;
      // The box is filled without an inside test, so both triangles of a quad paint it. As uv is
      // one affine map over the whole screen, overlapping boxes agree on the texel, rounding
      // aside.
      const int c0 = std::max(0, int(std::floor(std::min({X[0], X[1], X[2]}))));
      const int c1 = std::min(int(image.width) - 1, int(std::ceil(std::max({X[0], X[1], X[2]}))));
      const int r0 = std::max(0, int(std::floor(std::min({Y[0], Y[1], Y[2]}))));
      const int r1 = std::min(int(image.height) - 1, int(std::ceil(std::max({Y[0], Y[1], Y[2]}))));
      for (int j = r0; j <= r1; ++j)
        for (int i = c0; i <= c1; ++i) {
          const double cx = i + 0.5, cy = j + 0.5;
          const double w1 = ((cx - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (cy - Y[0])) * inv;
          const double w2 = ((X[1] - X[0]) * (cy - Y[0]) - (cx - X[0]) * (Y[1] - Y[0])) * inv;
          const float u = float(a.x + w1 * (b.x - a.x) + w2 * (c.x - a.x));
          const float v = float(a.y + w1 * (b.y - a.y) + w2 * (c.y - a.y));
          // u = 0.5 picks column 128. The clamp keeps a u rounded up to 1 at column 255 instead of
          // 256.
          const int tx = std::clamp(int(u * kTextureSide), 0, int(kTextureSide) - 1);
          const int ty = std::clamp(int(v * kTextureSide), 0, int(kTextureSide) - 1);
          const std::uint8_t* t = tex + (size_t(ty) * kTextureSide + size_t(tx)) * 4;
          float* px = image.values.data() + (size_t(j) * image.width + size_t(i)) * 3;
          px[0] = t[0] / 255.0f, px[1] = t[1] / 255.0f, px[2] = t[2] / 255.0f;
        }
    }
    benchmark::DoNotOptimize(image.values.data());
  }
}

}  // namespace

BENCHMARK(rasterise);
BENCHMARK(plain_fill);
BENCHMARK_MAIN();
