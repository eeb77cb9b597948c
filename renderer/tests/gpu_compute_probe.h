#pragma once
// Runs one compute entry point "probe" of a WGSL module over buffers the test fills, and reads
// chosen buffers back: how the GPU tests see what a shader reads.

#include "tarvelo/renderer/device/gpu_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::renderer::testing {

struct ProbeBinding {
  uint32_t group = 0;
  uint32_t binding = 0;
  std::vector<uint8_t> bytes;  // the buffer's content; its size is the buffer's size
  bool uniform = false;
  uint64_t offset = 0;  // where the binding starts in the buffer
  uint64_t size = 0;    // 0: to the buffer's end
  bool read_back = false;
  // In place of a buffer: a texture or a sampler (the bytes and the flags above are then unused).
  WGPUTextureView texture = nullptr;
  WGPUSampler sampler = nullptr;
};

// The bytes of every binding marked read_back, in binding order; empty with the reason in error.
// The module stays the caller's.
std::vector<std::vector<uint8_t>> run_compute_probe(const GpuDevice& gpu, WGPUShaderModule module,
                                                    const std::vector<ProbeBinding>& bindings,
                                                    std::string& error);

template <typename T>
std::vector<uint8_t> bytes_of(const T* data, size_t count) {
  const auto* first = reinterpret_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(first, first + sizeof(T) * count);
}

}  // namespace tarvelo::renderer::testing
