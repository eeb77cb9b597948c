/*
 * Computes a repeating normal map of water waves and its smaller levels. Random waves with whole
 * wave numbers are drawn from a fixed seed, which is why the image joins at its edges. Their
 * slopes are summed per pixel, scaled to a set steepness and turned into normals, and each further
 * level averages the one before.
 */
#include "tarvelo/renderer/terrain/water_waves.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvelo::renderer {

namespace {

constexpr int component_count = 56;
constexpr float two_pi = 6.2831855f;

// An integer in [−20, 20] from whole 32-bit draws, the same on every standard library.
int wave_number(std::mt19937& random) {
  for (;;) {
    // The upper half of the product is a number from 0 to 40. 2^32 leaves a remainder of 37 when
    // divided by 41, so rejecting lower halves below 37 makes all 41 results equally likely.
    const uint64_t m = uint64_t(random()) * 41;
    if (uint32_t(m) >= 37) return int(m >> 32) - 20;
  }
}

uint8_t pack(float component) {
  // Maps -1 to 0, 0 to 128 and 1 to 255; the clamp catches rounding beyond either end.
  return uint8_t(std::clamp(std::lround((component * 0.5f + 0.5f) * 255.0f), 0L, 255L));
}

std::vector<uint8_t> packed(const std::vector<glm::vec3>& normals) {
  std::vector<uint8_t> out(normals.size() * 4);
  for (size_t i = 0; i < normals.size(); ++i) {
    out[i * 4 + 0] = pack(normals[i].x);
    out[i * 4 + 1] = pack(normals[i].y);
    out[i * 4 + 2] = pack(normals[i].z);
    out[i * 4 + 3] = 255;
  }
  return out;
}

}  // namespace

WaterWavesImage make_water_waves() {
  WaterWavesImage image;
  const uint32_t n = image.size;
  std::mt19937 random(24229);
  while (image.components.size() < component_count) {
    // Separate statements fix the order of the draws. Inside one call's arguments the order would
    // be up to the compiler, and the waves with it.
    const int kx = wave_number(random);
    const int ky = wave_number(random);
    const float base = std::sqrt(float(kx * kx + ky * ky));
    // Keeps waves of middling length only, and keeps zero away from the negative power below.
    if (base < 2 || base > 20) continue;
    // 24 random bits fit a float exactly, giving a fraction from 0 to just under 1.
    const float phase = float(random() >> 8) * (1.0f / 16777216.0f) * two_pi;
    image.components.push_back({kx, ky, std::pow(base, -1.6f), phase});
  }

  // A wave's angle is a row part plus a column part: cos(r + c) = cos r cos c − sin r sin c
  // takes the cosines out of the per-pixel loop, which would otherwise hold 3.7 million of them.
  const size_t m = image.components.size();
  std::vector<double> column_cos(size_t(n) * m), column_sin(size_t(n) * m);  // [column][wave]
  for (uint32_t j = 0; j < n; ++j)
    for (size_t k = 0; k < m; ++k) {
      const double c = double(j) / n * image.components[k].kx * two_pi;
      column_cos[j * m + k] = std::cos(c);
      column_sin[j * m + k] = std::sin(c);
    }
  std::vector<double> row_cos(m), row_sin(m), weight_x(m), weight_y(m);
  for (size_t k = 0; k < m; ++k) {
    const WaterWaveComponent& w = image.components[k];
    // The slope of a sine wave is the cosine of its angle times amplitude and frequency; this is
    // the constant part, taken out of the pixel loop.
    weight_x[k] = double(w.amplitude) * two_pi * w.kx;
    weight_y[k] = double(w.amplitude) * two_pi * w.ky;
  }
  std::vector<double> gx(size_t(n) * n), gy(size_t(n) * n);
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < m; ++k) {
      const double r = double(i) / n * image.components[k].ky * two_pi + image.components[k].phase;
      row_cos[k] = std::cos(r);
      row_sin[k] = std::sin(r);
    }
    for (uint32_t j = 0; j < n; ++j) {
      const double* cc = &column_cos[j * m];
      const double* cs = &column_sin[j * m];
      double x = 0, y = 0;
      for (size_t k = 0; k < m; ++k) {
        const double g = row_cos[k] * cc[k] - row_sin[k] * cs[k];
        x += g * weight_x[k];
        y += g * weight_y[k];
      }
      gx[size_t(i) * n + j] = x;
      gy[size_t(i) * n + j] = y;
      sum += x * x + y * y;
    }
  }
  // Scales the slopes to a root mean square of 0.35. The small term prevents a division by zero on
  // a flat image.
  const double c = 0.35 / (std::sqrt(sum / (double(n) * n)) + 1e-9);
  std::vector<glm::vec3> level(size_t(n) * n);
  for (size_t t = 0; t < level.size(); ++t)
    level[t] = glm::normalize(glm::vec3(float(-c * gx[t]), float(-c * gy[t]), 1.0f));
  image.levels.push_back(packed(level));

  // Halving 1 gives 0, which ends the loop after the 1 by 1 level. The size must be a power of two
  // for each level to be exactly twice the next.
  for (uint32_t side = n / 2; side >= 1; side /= 2) {
    std::vector<glm::vec3> next(size_t(side) * side);
    const uint32_t above = side * 2;
    for (uint32_t i = 0; i < side; ++i)
      for (uint32_t j = 0; j < side; ++j) {
        const size_t a = size_t(2 * i) * above + 2 * j;
        // Averages the unpacked normals, so byte rounding does not build up from level to level.
        // The result is not normalised again: it gets shorter where the four normals disagree.
        next[size_t(i) * side + j] =
            (level[a] + level[a + 1] + level[a + above] + level[a + above + 1]) * 0.25f;
      }
    level = std::move(next);
    image.levels.push_back(packed(level));
  }
  return image;
}

}  // namespace tarvelo::renderer
