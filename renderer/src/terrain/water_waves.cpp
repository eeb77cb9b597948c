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
    const uint64_t m = uint64_t(random()) * 41;
    if (uint32_t(m) >= 37) return int(m >> 32) - 20;
  }
}

uint8_t pack(float component) {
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
    const int kx = wave_number(random);
    const int ky = wave_number(random);
    const float base = std::sqrt(float(kx * kx + ky * ky));
    if (base < 2 || base > 20) continue;
    const float phase = float(random() >> 8) * (1.0f / 16777216.0f) * two_pi;
    image.components.push_back({kx, ky, std::pow(base, -1.6f), phase});
  }

  std::vector<double> gx(size_t(n) * n), gy(size_t(n) * n);
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j) {
      double x = 0, y = 0;
      for (const WaterWaveComponent& w : image.components) {
        const double a = (double(i) / n * w.ky + double(j) / n * w.kx) * two_pi + w.phase;
        const double g = std::cos(a) * w.amplitude * two_pi;
        x += g * w.kx;
        y += g * w.ky;
      }
      gx[size_t(i) * n + j] = x;
      gy[size_t(i) * n + j] = y;
      sum += x * x + y * y;
    }
  const double c = 0.35 / (std::sqrt(sum / (double(n) * n)) + 1e-9);
  std::vector<glm::vec3> level(size_t(n) * n);
  for (size_t t = 0; t < level.size(); ++t)
    level[t] = glm::normalize(glm::vec3(float(-c * gx[t]), float(-c * gy[t]), 1.0f));
  image.levels.push_back(packed(level));

  for (uint32_t side = n / 2; side >= 1; side /= 2) {
    std::vector<glm::vec3> next(size_t(side) * side);
    const uint32_t above = side * 2;
    for (uint32_t i = 0; i < side; ++i)
      for (uint32_t j = 0; j < side; ++j) {
        const size_t a = size_t(2 * i) * above + 2 * j;
        next[size_t(i) * side + j] =
            (level[a] + level[a + 1] + level[a + above] + level[a + above + 1]) * 0.25f;
      }
    level = std::move(next);
    image.levels.push_back(packed(level));
  }
  return image;
}

}  // namespace tarvelo::renderer
