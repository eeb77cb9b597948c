#pragma once
// The frame of a capture run copied into a buffer and written as a binary PPM.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <string>

namespace tarvelo::viewer {

struct FrameReadback {
  WGPUBuffer buffer = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_row = 0;
};

// Records a copy of mip 0 of the texture into a new mappable buffer; empty when there is no buffer.
FrameReadback read_back_texture(WGPUDevice device, WGPUCommandEncoder encoder, WGPUTexture texture,
                                std::uint32_t width, std::uint32_t height);

// Maps the buffer for reading, polling the device at most 1000 times; null when it did not map (the
// buffer is then neither unmapped nor released).
const std::uint8_t* map_readback(WGPUInstance instance, WGPUDevice device, const FrameReadback& readback);

// Waits for the buffer, then writes it as P6 with the alpha dropped. The buffer is released on
// every path; false when the map or the file failed.
bool write_ppm(WGPUInstance instance, WGPUDevice device, FrameReadback readback, WGPUTextureFormat format,
               const std::string& path);

}  // namespace tarvelo::viewer
