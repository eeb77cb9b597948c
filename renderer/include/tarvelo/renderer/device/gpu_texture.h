#pragma once
// Textures on the GPU: the owner of one WebGPU texture with its byte size, the process-wide total
// of texture bytes, and uploads of BC1 blocks and RGBA8 pixels with their mip chains.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {

// Move-only; the global byte total always equals the sum of `bytes` over all living owners.
class OwnedTexture {
 public:
  WGPUTexture texture = nullptr;
  uint64_t bytes = 0;

  OwnedTexture() = default;
  OwnedTexture(OwnedTexture&& other) noexcept;
  OwnedTexture& operator=(OwnedTexture&& other) noexcept;
  OwnedTexture(const OwnedTexture&) = delete;
  OwnedTexture& operator=(const OwnedTexture&) = delete;
  ~OwnedTexture();

 private:
  void give_up();
};

// A texture with an empty error, or no texture and the reason.
struct TextureUpload {
  OwnedTexture texture;
  std::string error;
};

struct Rgba8Image {
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t>* pixels = nullptr;               // level 0, rows top to bottom, packed
  const std::vector<std::vector<uint8_t>>* levels = nullptr;  // levels 1, 2, ...; may be short or missing
};

// Format selectors of the RGBA8 upload; anything but the sRGB one gives linear RGBA8.
inline constexpr uint32_t texture_format_rgba8 = 18;
inline constexpr uint32_t texture_format_rgba8_srgb = 19;

// `extra_usage` is added to copy-destination and binding usage; read-backs ask for CopySrc.
TextureUpload upload_texture_bc1(WGPUDevice device, uint32_t width, uint32_t height,
                                 const std::vector<std::vector<uint8_t>>& levels, std::string_view label,
                                 WGPUTextureUsage extra_usage = WGPUTextureUsage_None);
TextureUpload upload_texture_rgba8(WGPUDevice device, const Rgba8Image& image, std::string_view label,
                                   uint32_t format_selector,
                                   WGPUTextureUsage extra_usage = WGPUTextureUsage_None);

// Bytes of image data held by all living texture owners.
uint64_t gpu_texture_bytes();

}  // namespace tarvelo::renderer
