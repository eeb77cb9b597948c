/*
 * Creates 2D textures from BC1 blocks or RGBA8 pixels in memory and fills their mip levels through
 * the device's queue. Both uploads first check the input, then count how many of the supplied
 * levels form an unbroken chain of the right sizes, and create the texture with just that many.
 * They write the levels in order and add the packed byte count to the process-wide total. A failed
 * upload returns a result with `error` set, leaves the total alone and releases a texture it had
 * already created.
 */
#include "tarvelo/renderer/device/gpu_texture.h"

#include "texture_bytes.h"

#include <algorithm>
#include <cstring>

namespace tarvelo::renderer {

namespace {

// Each level halves the size but never falls below 1: a side of 2 is 1 at level 1 and still 1 at
// level 2.
uint32_t level_extent(uint32_t size, uint32_t level) { return std::max<uint32_t>(size >> level, 1u); }

// A BC1 block is 8 bytes for 4x4 texels, and partly covered blocks count whole: 10x6 texels need
// 3x2 blocks, 48 bytes. The first factor is widened so the product is computed in 64 bits.
uint64_t bc1_level_bytes(uint32_t w, uint32_t h) { return uint64_t{(w + 3) / 4} * ((h + 3) / 4) * 8; }

TextureUpload failed(std::string text) {
  TextureUpload result;
  result.error = std::move(text);
  return result;
}

// A texture whose levels are written, counted in the process's texture bytes.
TextureUpload uploaded(WGPUTexture texture, uint64_t bytes) {
  TextureUpload result;
  result.texture.texture = texture;
  result.texture.bytes = bytes;
  add_gpu_texture_bytes(bytes);
  return result;
}

// Creating a texture beyond the device's limit gives an invalid object, not null, and every write
// to it raises a device error; such an image is refused before anything is created.
bool exceeds_device_limit(WGPUDevice device, uint32_t width, uint32_t height) {
  WGPULimits limits = WGPU_LIMITS_INIT;
  // When the limits cannot be read, the image is not refused here and creation goes ahead.
  if (wgpuDeviceGetLimits(device, &limits) != WGPUStatus_Success) return false;
  return width > limits.maxTextureDimension2D || height > limits.maxTextureDimension2D;
}

constexpr const char* too_large = "The texture is larger than the device allows.";

// Carries the length, so the text needs no terminator; it borrows the characters, which must live
// until the call using it returns.
WGPUStringView view_of(std::string_view text) { return {text.data(), text.size()}; }

WGPUTexture create_texture(WGPUDevice device, std::string_view label, WGPUTextureFormat format,
                           uint32_t width, uint32_t height, uint32_t levels, WGPUTextureUsage extra_usage) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = view_of(label);
  // CopyDst is needed by the queue writes and TextureBinding by shaders. Reading the texture back
  // also needs CopySrc, which has to come in through `extra_usage`.
  desc.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding | extra_usage;
  desc.dimension = WGPUTextureDimension_2D;
  desc.size = {width, height, 1};
  desc.format = format;
  desc.mipLevelCount = levels;
  desc.sampleCount = 1;
  return wgpuDeviceCreateTexture(device, &desc);
}

// For BC1, `bytes_per_row` and `rows` count rows of blocks. The queue takes its own copy of `data`
// before returning, so the caller may reuse the memory at once.
void write_level(WGPUQueue queue, WGPUTexture texture, uint32_t level, const uint8_t* data, size_t size,
                 uint32_t bytes_per_row, uint32_t rows, WGPUExtent3D extent) {
  WGPUTexelCopyTextureInfo target = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  target.texture = texture;
  target.mipLevel = level;
  target.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
  layout.offset = 0;
  layout.bytesPerRow = bytes_per_row;
  layout.rowsPerImage = rows;
  wgpuQueueWriteTexture(queue, &target, data, size, &layout, &extent);
}

}  // namespace

TextureUpload upload_texture_bc1(WGPUDevice device, uint32_t width, uint32_t height,
                                 const std::vector<std::vector<uint8_t>>& levels, std::string_view label,
                                 WGPUTextureUsage extra_usage) {
  if (!device) return failed("Cannot upload a texture without a WebGPU device.");
  if (!wgpuDeviceHasFeature(device, WGPUFeatureName_TextureCompressionBC))
    return failed("The device has no BC textures.");
  if (width == 0 || height == 0 || width % 4 != 0 || height % 4 != 0 || levels.empty())
    return failed("BC1 level 0 must be whole 4x4 blocks.");

  // Counts the leading levels of the right size. For 8x4 these are 16, 8, 8 and 8 bytes (8x4, 4x2,
  // 2x1, 1x1), giving 4. If the third had another size, the count would be 2 and the rest ignored.
  uint32_t count = 0;
  for (; count < levels.size(); ++count) {
    const uint32_t w = level_extent(width, count), h = level_extent(height, count);
    if (levels[count].size() != bc1_level_bytes(w, h)) break;
    // 1x1 is the last level a texture can have, so surplus entries in `levels` are not looked at.
    if (w == 1 && h == 1) {
      ++count;
      break;
    }
  }
  // A wrong level 0 is an error, while a wrong later level merely shortens the chain.
  if (count == 0) return failed("BC1 level 0 has the wrong number of blocks.");
  if (exceeds_device_limit(device, width, height)) return failed(too_large);

  WGPUTexture texture =
      create_texture(device, label, WGPUTextureFormat_BC1RGBAUnorm, width, height, count, extra_usage);
  if (!texture) return failed("wgpuDeviceCreateTexture returned null.");
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  if (!queue) {
    wgpuTextureRelease(texture);
    return failed("wgpuDeviceGetQueue returned null.");
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = level_extent(width, i), h = level_extent(height, i);
    const uint32_t blocks_x = (w + 3) / 4, blocks_y = (h + 3) / 4;
    // The extent is rounded up to whole blocks, as the copy needs: a 2x1 level is written as one
    // 4x4 block.
    write_level(queue, texture, i, levels[i].data(), levels[i].size(), blocks_x * 8, blocks_y,
                {blocks_x * 4, blocks_y * 4, 1});
    total += levels[i].size();
  }
  wgpuQueueRelease(queue);
  return uploaded(texture, total);
}

TextureUpload upload_texture_rgba8(WGPUDevice device, const Rgba8Image& image, std::string_view label,
                                   uint32_t format_selector, WGPUTextureUsage extra_usage) {
  if (!device) return failed("Cannot upload a texture without a WebGPU device.");
  if (!image.pixels || image.width == 0 || image.height == 0)
    return failed("RGBA8 image dimensions or pixels are invalid.");
  // 1073741823 is the largest width whose row of 4-byte texels still fits in 32 bits (4294967292).
  // It also keeps the 64-bit product of width, height and 4 from overflowing.
  if (image.width > 1073741823u || image.pixels->size() != uint64_t{image.width} * image.height * 4)
    return failed("RGBA8 image byte count does not match its dimensions.");
  if (exceeds_device_limit(device, image.width, image.height)) return failed(too_large);

  // Holds pointers into the caller's image, not copies. Level 0 sits at index 0, so the size of
  // `used` is the number of the next level to check.
  std::vector<const std::vector<uint8_t>*> used{image.pixels};
  if (!(image.width == 1 && image.height == 1) && image.levels) {
    for (const std::vector<uint8_t>& level : *image.levels) {
      const uint32_t i = static_cast<uint32_t>(used.size());
      const uint32_t w = level_extent(image.width, i), h = level_extent(image.height, i);
      if (level.size() != uint64_t{w} * h * 4) break;
      used.push_back(&level);
      if (w == 1 && h == 1) break;
    }
  }

  // Any selector other than the sRGB one gives the plain format.
  const WGPUTextureFormat format = format_selector == texture_format_rgba8_srgb
                                       ? WGPUTextureFormat_RGBA8UnormSrgb
                                       : WGPUTextureFormat_RGBA8Unorm;
  const uint32_t count = static_cast<uint32_t>(used.size());
  WGPUTexture texture = create_texture(device, label, format, image.width, image.height, count, extra_usage);
  if (!texture) return failed("wgpuDeviceCreateTexture returned null.");
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  if (!queue) {
    wgpuTextureRelease(texture);
    return failed("wgpuDeviceGetQueue returned null.");
  }
  std::vector<uint8_t> staging;  // padded rows, grown as needed and reused across levels
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = level_extent(image.width, i), h = level_extent(image.height, i);
    const std::vector<uint8_t>& level = *used[i];
    const uint64_t row = uint64_t{w} * 4;
    const uint64_t pitch = (row + 255) / 256 * 256;
    const uint8_t* data = level.data();
    size_t size = level.size();
    // A 100x2 level has rows of 400 bytes and a pitch of 512, so it is laid out in 1024 staging
    // bytes. Rows that are already a multiple of 256 go straight from the level.
    if (pitch != row) {
      size = static_cast<size_t>(pitch * h);
      if (staging.size() < size) staging.resize(size);
      // Clears what an earlier level left behind, so the padding is zero.
      std::fill(staging.begin(), staging.begin() + static_cast<std::ptrdiff_t>(size), uint8_t{0});
      for (uint32_t y = 0; y < h; ++y) std::memcpy(&staging[y * pitch], &level[y * row], row);
      data = staging.data();
    }
    write_level(queue, texture, i, data, size, static_cast<uint32_t>(pitch), h, {w, h, 1});
    // Counts the packed size, without the row padding.
    total += level.size();
  }
  wgpuQueueRelease(queue);
  return uploaded(texture, total);
}

}  // namespace tarvelo::renderer
