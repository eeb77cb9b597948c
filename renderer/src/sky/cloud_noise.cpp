#include "tarvelo/renderer/sky/cloud_noise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <numbers>

namespace tarvelo::renderer {

namespace {

constexpr uint32_t volume_tasks = 8;

uint32_t wrap(int64_t i, uint32_t period) {
  const int64_t p = period ? int64_t(period) : 1;
  return uint32_t(((i % p) + p) % p);
}

uint32_t lattice_hash(int64_t i, int64_t j, int64_t k, uint32_t period, uint32_t seed) {
  return wrap(k, period) * 0xCB1AB31Fu ^ wrap(j, period) * 0xD8163841u ^ wrap(i, period) * 0x8DA6B343u ^ seed;
}

uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

float unit_value(uint32_t h) { return float(mix(h) & 0xFFFFFFu) / float(1u << 24); }

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// What gradient noise needs of a lattice cell: each corner's gradient, corner (a, b, c) at
// c * 4 + b * 2 + a.
struct GradientCorners {
  float g[8][3];
};

GradientCorners gradient_corners(float cx, float cy, float cz, uint32_t period, uint32_t seed) {
  const auto ix = int64_t(cx), iy = int64_t(cy), iz = int64_t(cz);
  GradientCorners corners{};
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const uint32_t h = lattice_hash(ix + a, iy + b, iz + c, period, seed);
        const float gz = 2.0f * unit_value(h) - 1.0f;
        const float r = std::sqrt(std::max(1.0f - gz * gz, 0.0f));
        const float angle = 2.0f * std::numbers::pi_v<float> * unit_value(h ^ 0x9E3779B9u);
        float* g = corners.g[c * 4 + b * 2 + a];
        g[0] = r * std::cos(angle);
        g[1] = r * std::sin(angle);
        g[2] = gz;
      }
  return corners;
}

float gradient_at(const GradientCorners& corners, float x, float y, float z, float cx, float cy, float cz) {
  const float fx = x - cx, fy = y - cy, fz = z - cz;
  float corner[2][2][2];
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const float* g = corners.g[c * 4 + b * 2 + a];
        corner[c][b][a] = g[0] * (fx - static_cast<float>(a)) + g[1] * (fy - static_cast<float>(b)) +
                          g[2] * (fz - static_cast<float>(c));
      }
  const float u = fade(fx), v = fade(fy), w = fade(fz);
  const float y0 =
      lerp(lerp(corner[0][0][0], corner[0][0][1], u), lerp(corner[0][1][0], corner[0][1][1], u), v);
  const float y1 =
      lerp(lerp(corner[1][0][0], corner[1][0][1], u), lerp(corner[1][1][0], corner[1][1][1], u), v);
  return lerp(y0, y1, w) * 1.6f;
}

// What cellular noise needs of a lattice cell: the feature points of the 27 cells around it.
struct CellFeatures {
  float p[27][3];
};

CellFeatures cell_features(float cx, float cy, float cz, uint32_t period, uint32_t seed) {
  CellFeatures features{};
  int i = 0;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx, ++i) {
        const float px = cx + float(dx), py = cy + float(dy), pz = cz + float(dz);
        const uint32_t h = lattice_hash(int64_t(px), int64_t(py), int64_t(pz), period, seed);
        features.p[i][0] = px + unit_value(h);
        features.p[i][1] = py + unit_value(h ^ 0x68E31DA4u);
        features.p[i][2] = pz + unit_value(h ^ 0xB5297A4Du);
      }
  return features;
}

float cellular_at(const CellFeatures& features, float x, float y, float z, float, float, float) {
  float best = 4.0f;
  for (const float* p : features.p) {
    const float ex = p[0] - x, ey = p[1] - y, ez = p[2] - z;
    best = std::min(best, ex * ex + ey * ey + ez * ez);
  }
  return 1.0f - std::min(1.0f, std::sqrt(best));
}

// One noise of one period and seed at point after point: what it needs of a lattice cell is kept
// while the points stay in that cell, as neighbouring voxels of a row mostly do. A fresh one for
// each point is the noise itself.
template <class Cell, Cell (*make)(float, float, float, uint32_t, uint32_t),
          float (*at)(const Cell&, float, float, float, float, float, float)>
class NoiseOfCells {
 public:
  NoiseOfCells(uint32_t period, uint32_t seed) : period_(period), seed_(seed) {}
  float operator()(float x, float y, float z) {
    const float cx = std::floor(x), cy = std::floor(y), cz = std::floor(z);
    if (!held_ || cx != cx_ || cy != cy_ || cz != cz_) {
      cell_ = make(cx, cy, cz, period_, seed_);
      cx_ = cx, cy_ = cy, cz_ = cz;
      held_ = true;
    }
    return at(cell_, x, y, z, cx, cy, cz);
  }

 private:
  uint32_t period_, seed_;
  bool held_ = false;
  float cx_ = 0, cy_ = 0, cz_ = 0;
  Cell cell_{};
};

using Gradient = NoiseOfCells<GradientCorners, gradient_corners, gradient_at>;
using Cellular = NoiseOfCells<CellFeatures, cell_features, cellular_at>;

// The octaves of the volumes' and the cover map's noises, each with its own seed; the frequency is
// also the period.
struct ShapeNoises {
  Gradient gradients[4] = {{4, 4660}, {8, 4661}, {16, 4662}, {32, 4663}};
  Cellular cells[3] = {{4, 2577}, {8, 2850}, {16, 3123}};
  float operator()(float x, float y, float z) {
    float g = 0.0f, f = 4.0f, w = 0.5f;
    for (uint32_t i = 0; i < 4; ++i, f *= 2.0f, w *= 0.5f) g += gradients[i](f * x, f * y, f * z) * w;
    const float c = 0.625f * cells[0](4 * x, 4 * y, 4 * z) + 0.25f * cells[1](8 * x, 8 * y, 8 * z) +
                    0.125f * cells[2](16 * x, 16 * y, 16 * z);
    return ((c * 0.45f + (g * 0.5f + 0.5f) * 0.55f) - 0.5f) * 1.8f + 0.5f;
  }
};

struct DetailNoises {
  Cellular cells[3] = {{4, 3396}, {8, 3669}, {16, 3942}};
  float operator()(float x, float y, float z) {
    return 0.625f * cells[0](4 * x, 4 * y, 4 * z) + 0.25f * cells[1](8 * x, 8 * y, 8 * z) +
           0.125f * cells[2](16 * x, 16 * y, 16 * z);
  }
};

struct CoverNoises {
  Gradient gradients[3] = {{4, 24231}, {8, 24232}, {16, 24233}};
  float operator()(float x, float y) {
    float v = 0.0f, f = 4.0f, w = 0.5f;
    for (uint32_t j = 0; j < 3; ++j, f *= 2.0f, w *= 0.5f) v += gradients[j](x * f, y * f, 0.5f) * w;
    return v;
  }
};

// n³ bytes filled by eight tasks, each with the function `make()` gives it for the voxels it takes.
template <class Make>
std::vector<uint8_t> volume_of(uint32_t n, Make make) {
  std::vector<uint8_t> bytes(size_t(n) * n * n);
  // Rows are handed out one at a time rather than fixed slices per task: a task whose thread
  // shares its core with other work takes fewer, and none waits at the end for a slow one.
  std::atomic<uint32_t> next_row{0};
  const uint32_t rows = n * n;
  const auto fill = [&] {
    auto f = make();
    for (uint32_t row = next_row.fetch_add(1, std::memory_order_relaxed); row < rows;
         row = next_row.fetch_add(1, std::memory_order_relaxed)) {
      const uint32_t z = row / n, y = row % n;
      uint8_t* out = &bytes[size_t(row) * n];
      for (uint32_t x = 0; x < n; ++x)
        out[x] = unit_byte(
            f((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n), (float(z) + 0.5f) / float(n)));
    }
  };
  std::vector<std::future<void>> tasks;
  tasks.reserve(volume_tasks);
  for (uint32_t k = 0; k < volume_tasks; ++k) tasks.push_back(std::async(std::launch::async, fill));
  // Every task is waited for before an exception is thrown again, so none outlives `bytes`.
  std::exception_ptr failure;
  for (std::future<void>& task : tasks) try {
      task.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  if (failure) std::rethrow_exception(failure);
  return bytes;
}

}  // namespace

float gradient_noise(float x, float y, float z, uint32_t period, uint32_t seed) {
  return Gradient(period, seed)(x, y, z);
}

float cellular_noise(float x, float y, float z, uint32_t period, uint32_t seed) {
  return Cellular(period, seed)(x, y, z);
}

float cloud_shape_noise(float x, float y, float z) { return ShapeNoises{}(x, y, z); }

float cloud_detail_noise(float x, float y, float z) { return DetailNoises{}(x, y, z); }

uint8_t unit_byte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

std::vector<uint8_t> volume(uint32_t n, const std::function<float(float, float, float)>& f) {
  return volume_of(n, [&] { return std::cref(f); });
}

std::vector<uint8_t> cloud_shape_volume() {
  return volume_of(cloud_shape_size, [] { return ShapeNoises{}; });
}

std::vector<uint8_t> cloud_detail_volume() {
  return volume_of(cloud_detail_size, [] { return DetailNoises{}; });
}

std::vector<uint8_t> cloud_cover_map() {
  std::vector<uint8_t> bytes(size_t(cloud_cover_size) * cloud_cover_size);
  CoverNoises noise;
  for (uint32_t r = 0; r < cloud_cover_size; ++r)
    for (uint32_t i = 0; i < cloud_cover_size; ++i) {
      const float x = (float(i) + 0.5f) / float(cloud_cover_size),
                  y = (float(r) + 0.5f) / float(cloud_cover_size);
      bytes[size_t(r) * cloud_cover_size + i] = unit_byte(noise(x, y) * 0.7f + 0.5f);
    }
  return bytes;
}

std::vector<uint8_t> neighbours_packed(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t depth) {
  const size_t n = width, slice = n * n;
  if (bytes.size() != slice * depth) return {};
  std::vector<uint8_t> packed(bytes.size() * 4);
  for (size_t z = 0; z < depth; ++z)
    for (size_t y = 0; y < n; ++y)
      for (size_t x = 0; x < n; ++x) {
        const uint8_t* s = &bytes[z * slice];
        const size_t x1 = (x + 1) % n, y1 = (y + 1) % n;
        uint8_t* out = &packed[((z * n + y) * n + x) * 4];
        out[0] = s[y * n + x];
        out[1] = s[y * n + x1];
        out[2] = s[y1 * n + x];
        out[3] = s[y1 * n + x1];
      }
  return packed;
}

}  // namespace tarvelo::renderer
