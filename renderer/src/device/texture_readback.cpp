/*
 * Copies one level of a 2D texture back to the CPU and returns it as tightly packed rows, blocking
 * until the GPU has answered. The two public functions check format, usage and size, then hand a
 * row length and row count to copy_level_out. That helper records the copy, waits for its
 * validation result, submits, waits for the buffer mapping and strips the row padding. Both waits
 * go through a heap-allocated Answer whose owner depends on whether the callback or the time-out
 * comes first. Failure is an empty vector with a reason in `error`, which is cleared on entry.
 */
#include "tarvelo/renderer/device/texture_readback.h"

#include "gpu_buffers.h"
#include "gpu_wait.h"

#include <webgpu/wgpu.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tarvelo::renderer {

namespace {

// Given to each wait separately, so one read-back can wait this long for validation and again for
// the mapping.
constexpr std::chrono::milliseconds readback_timeout{5000};

// Shared with a callback that may come after the waiter has given up; then it frees itself.
struct Answer {
  // Set after `ok`, so a waiter that sees it true finds the result already filled in.
  bool done = false;
  bool ok = false;
  // Set by await on time-out; from then on the callback owns the object.
  bool abandoned = false;
};

// Runs once per Answer. Exactly one side deletes it: this function if the waiter has left,
// otherwise await after reading `ok`.
void settle(Answer* answer, bool ok) {
  if (answer->abandoned) {
    delete answer;
    return;
  }
  answer->ok = ok;
  answer->done = true;
}

void map_done(WGPUMapAsyncStatus status, WGPUStringView, void* userdata1, void*) {
  settle(static_cast<Answer*>(userdata1), status == WGPUMapAsyncStatus_Success);
}

// `status` says whether the pop itself worked and `type` whether the scope caught an error, so
// both must be good.
void scope_done(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* userdata1, void*) {
  settle(static_cast<Answer*>(userdata1),
         status == WGPUPopErrorScopeStatus_Success && type == WGPUErrorType_NoError);
}

// Waits for the answer; true when it came and was good. Leaves a late answer to free itself.
bool await(const GpuDevice& gpu, Answer* answer) {
  if (!wait_for_callback(gpu.instance, gpu.device, answer->done, readback_timeout)) {
    answer->abandoned = true;
    return false;
  }
  const bool ok = answer->ok;
  delete answer;
  return ok;
}

}  // namespace

namespace {

// Copies `rows` rows of `row_bytes` each from one level (extent in texels) into packed bytes.
std::vector<uint8_t> copy_level_out(const GpuDevice& gpu, WGPUTexture texture, uint32_t level,
                                    WGPUExtent3D extent, uint64_t row_bytes, uint32_t rows,
                                    std::string& error) {
  // Rounds up to a multiple of 256: 100 RGBA8 texels are 400 bytes and become 512, while 64 texels
  // are 256 and stay 256.
  const uint64_t padded_row = (row_bytes + 255) / 256 * 256;  // copies need 256-byte row pitch
  const uint64_t buffer_size = padded_row * rows;

  // WebGPU lets MapRead be combined with CopyDst alone, so this buffer serves just as a landing
  // place for the copy.
  WGPUBuffer buffer =
      create_buffer(gpu.device, WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead, buffer_size);
  if (!buffer) {
    error = "cannot create the read-back buffer";
    return {};
  }

  // Anything else wrong with the copy shows when the commands are finished; such commands are
  // dropped rather than submitted.
  wgpuDevicePushErrorScope(gpu.device, WGPUErrorFilter_Validation);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = texture;
  source.mipLevel = level;
  WGPUTexelCopyBufferInfo target = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  target.buffer = buffer;
  target.layout.bytesPerRow = static_cast<uint32_t>(padded_row);
  // Counted in rows of blocks for compressed formats, which is why the caller passes `rows`
  // instead of it being taken from the extent.
  target.layout.rowsPerImage = rows;
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &target, &extent);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);

  auto* scope = new Answer{};
  WGPUPopErrorScopeCallbackInfo scope_cb = WGPU_POP_ERROR_SCOPE_CALLBACK_INFO_INIT;
  scope_cb.mode = WGPUCallbackMode_AllowProcessEvents;
  scope_cb.callback = scope_done;
  scope_cb.userdata1 = scope;
  wgpuDevicePopErrorScope(gpu.device, scope_cb);
  if (!await(gpu, scope)) {
    wgpuCommandBufferRelease(commands);
    wgpuBufferRelease(buffer);
    error = "the texture cannot be copied back";
    return {};
  }
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  // Must come before the map request: mapping completes after the submitted work that uses the
  // buffer, so a good answer also means the copy has finished.
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);

  auto* mapped = new Answer{};
  WGPUBufferMapCallbackInfo map_cb = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  map_cb.mode = WGPUCallbackMode_AllowProcessEvents;
  map_cb.callback = map_done;
  map_cb.userdata1 = mapped;
  wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, buffer_size, map_cb);
  if (!await(gpu, mapped)) {
    wgpuBufferRelease(buffer);
    error = "mapping the read-back buffer failed or timed out";
    return {};
  }

  std::vector<uint8_t> bytes(row_bytes * rows);
  const auto* data = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, buffer_size));
  if (!data) {
    error = "the read-back buffer has no mapped data";
    bytes.clear();
  } else {
    // Drops the padding. With 400-byte rows padded to 512, row 1 is read from offset 512 and lands
    // at offset 400.
    for (uint32_t y = 0; y < rows; ++y) std::memcpy(&bytes[y * row_bytes], data + y * padded_row, row_bytes);
  }
  // Ends the life of `data`, so the rows have to be copied out before this.
  wgpuBufferUnmap(buffer);
  wgpuBufferRelease(buffer);
  return bytes;
}

// All four formats hold 4 bytes a texel. Nothing reorders the channels, so a BGRA texture comes
// back blue first.
bool is_rgba8_family(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA8Unorm || format == WGPUTextureFormat_RGBA8UnormSrgb ||
         format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

// wgpu-native aborts the process on an invalid submission, so check what the copy needs first.
bool copyable_2d(WGPUTexture texture, std::string& error) {
  if ((wgpuTextureGetUsage(texture) & WGPUTextureUsage_CopySrc) == 0) {
    error = "the texture cannot be copied from";
    return false;
  }
  // wgpu-native answers the dimension as it was asked for, so "undefined" stands for 2D.
  const WGPUTextureDimension dimension = wgpuTextureGetDimension(texture);
  if ((dimension != WGPUTextureDimension_2D && dimension != WGPUTextureDimension_Undefined) ||
      wgpuTextureGetSampleCount(texture) != 1) {
    error = "the texture is not a single-sample 2D texture";
    return false;
  }
  return true;
}

}  // namespace

// Reads the top-left `width` x `height` texels of level 0; the texture may be larger, but not
// smaller.
std::vector<uint8_t> read_texture_rgba8(const GpuDevice& gpu, WGPUTexture texture, uint32_t width,
                                        uint32_t height, std::string& error) {
  error.clear();
  if (!gpu.device || !texture || width == 0 || height == 0) {
    error = "no device, texture or size to read back";
    return {};
  }
  if (!is_rgba8_family(wgpuTextureGetFormat(texture))) {
    error = "the texture does not hold 8-bit colour texels";
    return {};
  }
  if (!copyable_2d(texture, error)) return {};
  if (wgpuTextureGetWidth(texture) < width || wgpuTextureGetHeight(texture) < height) {
    error = "the texture is smaller than the size to read back";
    return {};
  }
  return copy_level_out(gpu, texture, 0, {width, height, 1}, uint64_t{width} * 4, height, error);
}

// Reads a whole level, with the size taken from the texture. For BC1 the result is rows of 8-byte
// blocks, not texels.
std::vector<uint8_t> read_texture_level(const GpuDevice& gpu, WGPUTexture texture, uint32_t level,
                                        std::string& error) {
  error.clear();
  if (!gpu.device || !texture) {
    error = "no device or texture to read back";
    return {};
  }
  if (!copyable_2d(texture, error)) return {};
  if (level >= wgpuTextureGetMipLevelCount(texture)) {
    error = "the texture has no such level";
    return {};
  }
  // Halves per level and stops at 1: a 300x5 texture at level 3 gives 37x1, since 5 >> 3 is 0. The
  // level check above comes first so that the shift stays in range.
  const uint32_t w = std::max<uint32_t>(wgpuTextureGetWidth(texture) >> level, 1u);
  const uint32_t h = std::max<uint32_t>(wgpuTextureGetHeight(texture) >> level, 1u);
  const WGPUTextureFormat format = wgpuTextureGetFormat(texture);
  // A Depth32Float texel is also 4 bytes, so it shares this path; the caller gets the raw bytes of
  // the floats.
  if (is_rgba8_family(format) || format == WGPUTextureFormat_Depth32Float)
    return copy_level_out(gpu, texture, level, {w, h, 1}, uint64_t{w} * 4, h, error);
  if (format == WGPUTextureFormat_BC1RGBAUnorm || format == WGPUTextureFormat_BC1RGBAUnormSrgb) {
    // wgpu's OpenGL backend reads copies through a framebuffer, which a compressed texture
    // cannot be: the copy "succeeds" with zeros.
    const std::string_view backend = backend_name(gpu.adapter);
    if (backend == "OpenGL" || backend == "OpenGL ES") {
      error = "compressed textures cannot be read back on OpenGL";
      return {};
    }
    // Copies of compressed levels must cover whole blocks, even past the level's edge. A 37x1
    // level has 10x1 blocks, so the extent is 40x4 and a row is 80 bytes.
    const uint32_t blocks_x = (w + 3) / 4, blocks_y = (h + 3) / 4;
    return copy_level_out(gpu, texture, level, {blocks_x * 4, blocks_y * 4, 1}, uint64_t{blocks_x} * 8,
                          blocks_y, error);
  }
  error = "the texture's format cannot be read back";
  return {};
}

}  // namespace tarvelo::renderer
