#pragma once
// The water surface's wave normals: a tiling sum of plane waves drawn from a fixed seed, as a
// 256 × 256 normal map with its nine mip levels, each level the plain 2 × 2 average of the one
// above, so that ripples averaged away in the distance leave shorter normals.

#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

struct WaterWaveComponent {
  int kx = 0;  // whole waves across the map
  int ky = 0;
  float amplitude = 0;
  float phase = 0;  // radians
};

struct WaterWavesImage {
  uint32_t size = 256;
  std::vector<WaterWaveComponent> components;  // 56
  std::vector<std::vector<uint8_t>> levels;    // RGBA8, level 0 (256 wide) to level 8 (1 wide)
};

WaterWavesImage make_water_waves();

}  // namespace tarvelo::renderer
