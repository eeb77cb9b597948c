#pragma once
// Copies a texture back to the CPU, for tests and screenshots.

#include "tarvelo/renderer/device/gpu_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::renderer {

// Reads mip 0 of a 2D texture with 4 bytes a texel (RGBA8 or BGRA8, in the texture's own order),
// which must have CopySrc usage. Returns width * height * 4 bytes, rows packed, or an empty
// vector and the reason in error.
std::vector<uint8_t> read_texture_rgba8(const GpuDevice& gpu, WGPUTexture texture, uint32_t width,
                                        uint32_t height, std::string& error);

// Reads one mip level of a 2D RGBA8/BGRA8, Depth32Float or BC1 texture with CopySrc usage, packed:
// for 8-bit colour and depth w * h * 4 bytes, for BC1 its 8-byte blocks in row order.
std::vector<uint8_t> read_texture_level(const GpuDevice& gpu, WGPUTexture texture, uint32_t level,
                                        std::string& error);

}  // namespace tarvelo::renderer
