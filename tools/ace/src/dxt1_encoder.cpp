/*
 * Encodes one 4x4 block of RGBA8 pixels as DXT1. It fits a line through the opaque colours, takes
 * the two extremes on that line as end points and gives each pixel the nearest palette entry. It
 * then solves for better end points from that assignment and tries again, up to three passes,
 * keeping the result with the smallest error. Colours are judged as they come back from 5:6:5
 * bits, so the rounding loss is part of the error.
 */
#include "tarvelo/ace_tool/dxt1_encoder.h"

#include <cmath>

namespace tarvelo::tools {
namespace {

constexpr float kFloatMax = 3.4028235e38f;

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
I4 as_i4(F4 v) { return reinterpret_cast<I4>(v); }
F4 as_f4(I4 v) { return reinterpret_cast<F4>(v); }

// The clamp is needed because fitted end points can fall outside 0..255. For example, 128 at 31
// levels is 15.56, which rounds to 16.
int quantise(float v, float levels) {
  v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
  return int(std::round(v * levels / 255.0f));
}

// Repeats the top bits in the low ones so that the full range is reached: red 31 becomes 248 | 7 =
// 255, and 16 becomes 128 | 4 = 132.
void widen(std::uint16_t c, int out[3]) {
  const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  out[0] = (r << 3) | (r >> 2);
  out[1] = (g << 2) | (g >> 4);
  out[2] = (b << 3) | (b >> 2);
}

}  // namespace

std::uint16_t pack_rgb565(float r, float g, float b) {
  return std::uint16_t(quantise(r, 31.0f) << 11 | quantise(g, 63.0f) << 5 | quantise(b, 31.0f));
}

// The result holds the first end point in bits 0-15, the second in bits 16-31 and sixteen 2-bit
// indices above them, pixel 0 lowest. Alpha counts only when transparency is allowed, and then
// anything below 128 is fully transparent.
std::uint64_t encode_dxt1_block(const std::uint8_t pixels[64], bool transparency_allowed) {
  bool opaque[16];
  float px[16][3];
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    opaque[i] = !(transparency_allowed && pixels[i * 4 + 3] < 128);
    for (int k = 0; k < 3; ++k) px[i][k] = float(pixels[i * 4 + k]);
    n += opaque[i];
  }
  // Equal end points select the three-colour mode, where index 3 is transparent, and here all
  // indices are 3. Returning now also avoids dividing by a count of zero.
  if (n == 0) return 0xFFFFFFFF00000000ull;

  // Sums run over (r, g, b, -) lanes: each lane adds in pixel order, as separate sums would.
  F4 pix[16];
  for (int i = 0; i < 16; ++i) pix[i] = F4{px[i][0], px[i][1], px[i][2], 0.0f};
  const float count = float(n);
  F4 mean4{};
  for (int i = 0; i < 16; ++i)
    if (opaque[i]) mean4 += pix[i] / count;
  const float mean[3] = {mean4[0], mean4[1], mean4[2]};

  F4 squares{}, products{};  // rr gg bb, rg gb br
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
    const F4 d = pix[i] - mean4;
    squares += d * d;
    products += d * F4{d[1], d[2], d[0], 0.0f};
  }
  const float cov[3][3] = {{squares[0], products[0], products[2]},
                           {products[0], squares[1], products[1]},
                           {products[2], products[1], squares[2]}};

  // Power iteration: multiplying by the covariance again and again turns the vector towards the
  // direction of greatest spread. A block of one colour has zero covariance, so the loop stops at
  // once and both end points become the mean.
  float axis[3] = {1, 1, 1};
  for (int it = 0; it < 8; ++it) {
    float v[3];
    for (int a = 0; a < 3; ++a) v[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < 1e-6f) break;
    for (int a = 0; a < 3; ++a) axis[a] = v[a] / length;
  }

  float tmax = -kFloatMax, tmin = kFloatMax;
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
    const float t =
        (px[i][0] - mean[0]) * axis[0] + (px[i][1] - mean[1]) * axis[1] + (px[i][2] - mean[2]) * axis[2];
    if (t > tmax) tmax = t;
    if (t < tmin) tmin = t;
  }
  float e0[3], e1[3];
  for (int k = 0; k < 3; ++k) {
    e0[k] = mean[k] + axis[k] * tmax;
    e1[k] = mean[k] + axis[k] * tmin;
  }

  const bool three_colour = n < 16;
  // The nearest-colour search runs over planes of the 16 pixels so that it vectorises.
  F4 plane[3][4];
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) plane[k][i / 4][i % 4] = px[i][k];
  float best_error = kFloatMax;
  std::uint64_t best = 0;
  bool have_best = false;
  std::uint32_t tried[3];
  for (int pass = 0; pass < 3; ++pass) {
    std::uint16_t c0 = pack_rgb565(e0[0], e0[1], e0[2]);
    std::uint16_t c1 = pack_rgb565(e1[0], e1[1], e1[2]);
    // The order of the end points selects the mode for the decoder: first greater than second
    // means four colours, otherwise three plus transparent. A swap needs no other change, as the
    // indices are worked out afterwards.
    if (three_colour ? c1 < c0 : c0 < c1) {
      const std::uint16_t t = c0;
      c0 = c1;
      c1 = t;
    }
    // The same end points give the same indices and the same refinement again.
    const std::uint32_t pair = std::uint32_t(c0) | std::uint32_t(c1) << 16;
    bool seen = false;
    for (int p = 0; p < pass; ++p) seen |= tried[p] == pair;
    if (seen) break;
    tried[pass] = pair;
    int palette[4][3];
    widen(c0, palette[0]);
    widen(c1, palette[1]);
    // An opaque block whose end points round to the same value is still read in three-colour mode.
    // The palette has to follow that, and index 3 is kept out of the search because it would make
    // opaque pixels transparent.
    const bool four = !three_colour && c0 > c1;
    for (int k = 0; k < 3; ++k) {
      if (four) {
        palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
        palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
      } else {
        palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
        palette[3][k] = 0;
      }
    }
    const int usable = four ? 4 : 3;

    // Four pixels at a time; each lane does the same float operations as a scalar loop would.
    F4 nearest[4], choice[4];
    for (int q = 0; q < 4; ++q) {
      nearest[q] = F4{} + kFloatMax;
      choice[q] = F4{};
    }
    for (int e = 0; e < usable; ++e) {
      const float pr = float(palette[e][0]), pg = float(palette[e][1]), pb = float(palette[e][2]);
      for (int q = 0; q < 4; ++q) {
        const F4 dr = plane[0][q] - pr, dg = plane[1][q] - pg, db = plane[2][q] - pb;
        const F4 d = 0.299f * dr * dr + 0.587f * dg * dg + 0.114f * db * db;
        // The comparison gives all ones or all zeros per lane, used below as a bit mask in place
        // of a branch. Being strict, it keeps the lower index on a tie.
        const I4 closer = d < nearest[q];
        nearest[q] = as_f4((as_i4(d) & closer) | (as_i4(nearest[q]) & ~closer));
        choice[q] = as_f4((as_i4(F4{} + float(e)) & closer) | (as_i4(choice[q]) & ~closer));
      }
    }
    int index[16];
    float error = 0.0f;
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
      index[i] = opaque[i] ? int(choice[i / 4][i % 4]) : 3;
      if (opaque[i]) error += nearest[i / 4][i % 4];
      bits |= std::uint32_t(index[i]) << (2 * i);
    }
    if (!have_best || error < best_error) {
      best_error = error;
      best = std::uint64_t(c0) | std::uint64_t(c1) << 16 | std::uint64_t(bits) << 32;
      have_best = true;
    }
    if (error <= 0.0f) break;

    // Least squares for the end points with the indices held fixed. w is the share of the first
    // end point in a pixel's colour, so index 2 counts 2/3 in four-colour mode and 1/2 in
    // three-colour mode.
    float A = 0, B = 0, C = 0;
    F4 X4{}, Y4{};
    for (int i = 0; i < 16; ++i) {
      if (!opaque[i]) continue;
      static constexpr float kFour[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
      static constexpr float kThree[3] = {1.0f, 0.0f, 0.5f};
      const float w = four ? kFour[index[i]] : kThree[index[i]];
      A += (1 - w) * (1 - w);
      B += (1 - w) * w;
      C += w * w;
      X4 += w * pix[i];
      Y4 += (1 - w) * pix[i];
    }
    const float X[3] = {X4[0], X4[1], X4[2]}, Y[3] = {Y4[0], Y4[1], Y4[2]};
    const float det = A * C - B * B;
    // When all opaque pixels share one index, the equations cannot separate the two end points and
    // the determinant is zero; the best result so far stands.
    if (std::fabs(det) < 1e-6f) break;
    for (int k = 0; k < 3; ++k) {
      e0[k] = (A * X[k] - B * Y[k]) / det;
      e1[k] = (C * Y[k] - B * X[k]) / det;
    }
  }
  return best;
}

}  // namespace tarvelo::tools
