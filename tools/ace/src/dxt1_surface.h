#pragma once
// Encodes whole levels of an image as DXT1 blocks, rows of blocks spread over threads.
#include <cstdint>
#include <vector>

namespace tarvelo::tools {

struct Dxt1Surface {
  std::uint32_t width = 0, height = 0;   // at least 4 x 4
  const std::uint8_t* pixels = nullptr;  // RGBA8 rows
  std::uint8_t* out = nullptr;           // 8 bytes per block, blocks in row order
};

// Each row of blocks has its fixed place in `out`, so the bytes do not depend on `threads`
// (0: one per core).
void encode_dxt1_surfaces(const std::vector<Dxt1Surface>& surfaces, bool transparency, unsigned threads);

}  // namespace tarvelo::tools
