#pragma once
// Periodic noise for the clouds' textures: a 64³ shape volume, a 32³ detail volume and a 128²
// cover map, each tiling without a seam because every noise repeats with its period.

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvelo::renderer {

inline constexpr uint32_t cloud_shape_size = 64;
inline constexpr uint32_t cloud_detail_size = 32;
inline constexpr uint32_t cloud_cover_size = 128;

// Gradient noise on the unit lattice, repeating every `period` cells on each axis.
float gradient_noise(float x, float y, float z, uint32_t period, uint32_t seed);
// 1 minus the distance to the nearest feature point (one per cell), 0..1, repeating likewise.
float cellular_noise(float x, float y, float z, uint32_t period, uint32_t seed);

// The volumes' values at a point of the unit cube.
float cloud_shape_noise(float x, float y, float z);
float cloud_detail_noise(float x, float y, float z);

// round(clamp(value, 0, 1) × 255), halves away from zero.
uint8_t unit_byte(float value);

// n³ bytes, voxel (x, y, z) at (z n + y) n + x holding f at its centre; filled by eight tasks
// running at once, each taking the next row not yet taken. An exception of a task is thrown again
// here once every task has ended.
std::vector<uint8_t> volume(uint32_t n, const std::function<float(float, float, float)>& f);

// 128 × 128 bytes, row by row.
std::vector<uint8_t> cloud_cover_map();

}  // namespace tarvelo::renderer
