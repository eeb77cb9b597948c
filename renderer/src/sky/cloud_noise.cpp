#include "tarvelo/renderer/sky/cloud_noise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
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

}  // namespace

float gradient_noise(float x, float y, float z, uint32_t period, uint32_t seed) {
  const float cx = std::floor(x), cy = std::floor(y), cz = std::floor(z);
  const float fx = x - cx, fy = y - cy, fz = z - cz;
  const auto ix = int64_t(cx), iy = int64_t(cy), iz = int64_t(cz);
  float corner[2][2][2];
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const uint32_t h = lattice_hash(ix + a, iy + b, iz + c, period, seed);
        const float gz = 2.0f * unit_value(h) - 1.0f;
        const float r = std::sqrt(std::max(1.0f - gz * gz, 0.0f));
        const float angle = 2.0f * std::numbers::pi_v<float> * unit_value(h ^ 0x9E3779B9u);
        corner[c][b][a] = r * std::cos(angle) * (fx - a) + r * std::sin(angle) * (fy - b) + gz * (fz - c);
      }
  const float u = fade(fx), v = fade(fy), w = fade(fz);
  const float y0 =
      lerp(lerp(corner[0][0][0], corner[0][0][1], u), lerp(corner[0][1][0], corner[0][1][1], u), v);
  const float y1 =
      lerp(lerp(corner[1][0][0], corner[1][0][1], u), lerp(corner[1][1][0], corner[1][1][1], u), v);
  return lerp(y0, y1, w) * 1.6f;
}

float cellular_noise(float x, float y, float z, uint32_t period, uint32_t seed) {
  const float cx = std::floor(x), cy = std::floor(y), cz = std::floor(z);
  float best = 4.0f;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const float px = cx + float(dx), py = cy + float(dy), pz = cz + float(dz);
        const uint32_t h = lattice_hash(int64_t(px), int64_t(py), int64_t(pz), period, seed);
        const float ex = px + unit_value(h) - x;
        const float ey = py + unit_value(h ^ 0x68E31DA4u) - y;
        const float ez = pz + unit_value(h ^ 0xB5297A4Du) - z;
        best = std::min(best, ex * ex + ey * ey + ez * ez);
      }
  return 1.0f - std::min(1.0f, std::sqrt(best));
}

float cloud_shape_noise(float x, float y, float z) {
  float g = 0.0f, f = 4.0f, w = 0.5f;
  for (uint32_t i = 0; i < 4; ++i, f *= 2.0f, w *= 0.5f)
    g += gradient_noise(f * x, f * y, f * z, uint32_t(f), 4660 + i) * w;
  const float c = 0.625f * cellular_noise(4 * x, 4 * y, 4 * z, 4, 2577) +
                  0.25f * cellular_noise(8 * x, 8 * y, 8 * z, 8, 2850) +
                  0.125f * cellular_noise(16 * x, 16 * y, 16 * z, 16, 3123);
  return ((c * 0.45f + (g * 0.5f + 0.5f) * 0.55f) - 0.5f) * 1.8f + 0.5f;
}

float cloud_detail_noise(float x, float y, float z) {
  return 0.625f * cellular_noise(4 * x, 4 * y, 4 * z, 4, 3396) +
         0.25f * cellular_noise(8 * x, 8 * y, 8 * z, 8, 3669) +
         0.125f * cellular_noise(16 * x, 16 * y, 16 * z, 16, 3942);
}

uint8_t unit_byte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

std::vector<uint8_t> volume(uint32_t n, const std::function<float(float, float, float)>& f) {
  std::vector<uint8_t> bytes(size_t(n) * n * n);
  // Rows are handed out one at a time rather than fixed slices per task: a task whose thread
  // shares its core with other work takes fewer, and none waits at the end for a slow one.
  std::atomic<uint32_t> next_row{0};
  const uint32_t rows = n * n;
  const auto fill = [&] {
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

std::vector<uint8_t> cloud_cover_map() {
  std::vector<uint8_t> bytes(size_t(cloud_cover_size) * cloud_cover_size);
  for (uint32_t r = 0; r < cloud_cover_size; ++r)
    for (uint32_t i = 0; i < cloud_cover_size; ++i) {
      const float x = (float(i) + 0.5f) / float(cloud_cover_size),
                  y = (float(r) + 0.5f) / float(cloud_cover_size);
      float v = 0.0f, f = 4.0f, w = 0.5f;
      for (uint32_t j = 0; j < 3; ++j, f *= 2.0f, w *= 0.5f)
        v += gradient_noise(x * f, y * f, 0.5f, uint32_t(f), 24231 + j) * w;
      bytes[size_t(r) * cloud_cover_size + i] = unit_byte(v * 0.7f + 0.5f);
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
