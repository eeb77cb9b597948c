/*
 * Copies GPU buffers and textures back into vectors that the tests can inspect. Both readers
 * record a copy into a new staging buffer, submit it and pass the buffer to map_staging, which
 * waits for the mapping, copies the bytes out and releases the buffer. A failed mapping comes back
 * as an empty vector, so callers check the size before they index.
 */
#include "effects_fixture.h"

namespace tarvelo::renderer::testing {

namespace {

// Takes ownership of staging and releases it on success and failure alike. The copy into it must
// already have been submitted.
std::vector<uint8_t> map_staging(const GpuDevice& gpu, WGPUBuffer staging, uint64_t size) {
  struct Mapped {
    bool done = false;
    bool ok = false;
  };
  auto* mapped = new Mapped;  // left to a late callback when the wait gives up
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* m, void*) {
    // ok is stored before done, the flag that the wait watches, so a finished wait finds the
    // result in place.
    static_cast<Mapped*>(m)->ok = status == WGPUMapAsyncStatus_Success;
    static_cast<Mapped*>(m)->done = true;
  };
  info.userdata1 = mapped;
  wgpuBufferMapAsync(staging, WGPUMapMode_Read, 0, size, info);
  std::vector<uint8_t> bytes;
  if (wait_until(gpu, mapped->done) && mapped->ok) {
    const auto* data = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(staging, 0, size));
    // The mapped pointer is valid until the unmap, so the bytes are copied first.
    bytes.assign(data, data + size);
    wgpuBufferUnmap(staging);
    delete mapped;
  }
  wgpuBufferRelease(staging);
  return bytes;
}

// WebGPU lets MapRead be combined with CopyDst alone, which is why the readers cannot map the
// source itself.
WGPUBuffer staging_buffer(const GpuDevice& gpu, uint64_t size) {
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  desc.size = size;
  return wgpuDeviceCreateBuffer(gpu.device, &desc);
}

}  // namespace

std::vector<uint8_t> read_buffer(const GpuDevice& gpu, WGPUBuffer buffer, uint64_t size) {
  WGPUBuffer staging = staging_buffer(gpu, size);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  wgpuCommandEncoderCopyBufferToBuffer(encoder, buffer, 0, staging, 0, size);
  submit_encoder(gpu.device, encoder);
  return map_staging(gpu, staging, size);
}

std::vector<float> read_depth_layers(const GpuDevice& gpu, WGPUTexture texture, WGPUTextureAspect aspect) {
  const uint32_t width = wgpuTextureGetWidth(texture), height = wgpuTextureGetHeight(texture);
  const uint32_t layers = wgpuTextureGetDepthOrArrayLayers(texture);
  // Texture copies need rows that are a multiple of 256 bytes. A width of 64 gives exactly 256, 65
  // gives 260 and rounds up to 512, and 1919 gives 7676 and rounds up to 7680.
  const uint32_t row = (width * 4 + 255) / 256 * 256;
  // Widened before multiplying, so that large layered maps do not overflow 32 bits.
  const uint64_t size = uint64_t(row) * height * layers;
  WGPUBuffer staging = staging_buffer(gpu, size);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = texture;
  source.aspect = aspect;
  WGPUTexelCopyBufferInfo target = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  target.buffer = staging;
  target.layout.bytesPerRow = row;
  target.layout.rowsPerImage = height;
  const WGPUExtent3D extent{width, height, layers};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &target, &extent);
  submit_encoder(gpu.device, encoder);
  const std::vector<uint8_t> bytes = map_staging(gpu, staging, size);
  std::vector<float> depths;
  // An empty result from a failed mapping stops here, before the loop would read past its end.
  if (bytes.size() != size) return depths;
  depths.resize(size_t(width) * height * layers);
  // Drops the padding at the end of each row: at a width of 65, 260 of every 512 bytes are kept.
  // The result is packed by layer, then row, then column, with one float per texel.
  for (uint32_t l = 0; l < layers; ++l)
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(&depths[(size_t(l) * height + y) * width], bytes.data() + (uint64_t(l) * height + y) * row,
                  width * 4);
  return depths;
}

}  // namespace tarvelo::renderer::testing
