#pragma once
// Buffers the renderer makes, those it fills through the queue, and the bind group entries
// that bind them.

#include <webgpu/webgpu.h>

#include <cstdint>

namespace tarvelo::renderer {

// Of exactly the given usage; null on failure.
inline WGPUBuffer create_buffer(WGPUDevice device, WGPUBufferUsage usage, uint64_t size,
                                const char* label = nullptr) {
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  if (label) desc.label = {label, WGPU_STRLEN};
  desc.usage = usage;
  desc.size = size;
  return wgpuDeviceCreateBuffer(device, &desc);
}

// Copy destination besides the given usage; null on failure.
inline WGPUBuffer create_filled_buffer(WGPUDevice device, WGPUBufferUsage usage, uint64_t size,
                                       const char* label = nullptr) {
  return create_buffer(device, usage | WGPUBufferUsage_CopyDst, size, label);
}

inline WGPUBindGroupEntry buffer_entry(uint32_t binding, WGPUBuffer buffer, uint64_t size) {
  WGPUBindGroupEntry e = WGPU_BIND_GROUP_ENTRY_INIT;
  e.binding = binding;
  e.buffer = buffer;
  e.size = size;
  return e;
}

}  // namespace tarvelo::renderer
