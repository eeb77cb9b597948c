#pragma once
// Small GPU helpers of the terrain renderer: buffers with copy-destination usage and the blank
// cube that stands in for a missing sky probe.

#include "device/gpu_buffers.h"
#include "device/texture_bytes.h"
#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/terrain/terrain_gpu_records.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvelo::renderer {

inline WGPUBuffer make_buffer(WGPUDevice device, WGPUBufferUsage usage, uint64_t size, const char* label) {
  return device ? create_filled_buffer(device, usage, size, label) : nullptr;
}

inline void destroy_buffer(WGPUBuffer& buffer) {
  if (!buffer) return;
  wgpuBufferDestroy(buffer);
  wgpuBufferRelease(buffer);
  buffer = nullptr;
}

// A draw record into its 256-byte slot of a frame's slot image.
template <typename Record>
void put_slot(std::vector<uint8_t>& image, uint64_t slot, const Record& record) {
  std::memcpy(image.data() + slot * terrain_slot_bytes, &record, sizeof(Record));
}

// 1 × 1 RGBA8 of six layers, never written (so zero), for a cube view.
inline OwnedTexture blank_cube(WGPUDevice device, const char* label) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.usage = WGPUTextureUsage_TextureBinding;
  desc.size = {1, 1, 6};
  desc.format = WGPUTextureFormat_RGBA8Unorm;
  OwnedTexture t;
  t.texture = wgpuDeviceCreateTexture(device, &desc);
  if (t.texture) {
    t.bytes = 6 * 4;
    add_gpu_texture_bytes(t.bytes);
  }
  return t;
}

}  // namespace tarvelo::renderer
