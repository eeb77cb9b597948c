#pragma once
// DXT1 (BC1) compression of one 4x4 block: principal-axis end points, luma-weighted indices and up to
// two least-squares refinements, keeping the best try.
#include <cstdint>

namespace tarvelo::tools {

// pixels: 16 RGBA8 pixels in row order. With transparency allowed, alpha below 128 is transparent.
// Returns colour 0 in bits 0-15, colour 1 in bits 16-31 and the indices above (little-endian on disk).
std::uint64_t encode_dxt1_block(const std::uint8_t pixels[64], bool transparency_allowed);

std::uint16_t pack_rgb565(float r, float g, float b);

}  // namespace tarvelo::tools
