#pragma once
// Periodic noise for the clouds' textures: a 64³ shape volume, a 32³ detail volume and a 128²
// cover map, each tiling without a seam because every noise repeats with its period.

#include <cstdint>
#include <functional>
#include <string_view>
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

// volume(cloud_shape_size, cloud_shape_noise) and volume(cloud_detail_size, cloud_detail_noise),
// byte for byte, each task working out what the noises need of a lattice cell once for all the
// voxels in it.
std::vector<uint8_t> cloud_shape_volume();
std::vector<uint8_t> cloud_detail_volume();

// 128 × 128 bytes, row by row.
std::vector<uint8_t> cloud_cover_map();

// Four bytes a texel for `width` × `width` × `depth` bytes laid out as `volume` lays them: texel
// (x, y, z) holds the bytes of (x, y, z), (x + 1, y, z), (x, y + 1, z) and (x + 1, y + 1, z), the
// neighbours taken round the edge, so that one read of a slice gives the four texels a linear
// filter blends in it.
std::vector<uint8_t> neighbours_packed(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t depth);

// WGSL: `packed_volume(t, at, n)` and `packed_map(t, at, n)` read such textures (n texels a side,
// a power of two) at `at` as a linear filter with repeating edges reads the unpacked ones.
extern const std::string_view packed_noise_wgsl;

}  // namespace tarvelo::renderer
