#pragma once
// A shader module from WGSL text of a given length.

#include <webgpu/webgpu.h>

#include <string_view>

namespace tarvelo::renderer {

inline WGPUShaderModule create_wgsl_module(WGPUDevice device, std::string_view source, const char* label) {
  if (!device) return nullptr;
  WGPUShaderSourceWGSL wgsl = WGPU_SHADER_SOURCE_WGSL_INIT;
  wgsl.code = {source.data(), source.size()};
  WGPUShaderModuleDescriptor desc = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
  desc.nextInChain = &wgsl.chain;
  desc.label = {label, WGPU_STRLEN};
  return wgpuDeviceCreateShaderModule(device, &desc);
}

}  // namespace tarvelo::renderer
