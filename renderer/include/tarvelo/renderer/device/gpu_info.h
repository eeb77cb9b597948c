#pragma once
// What the program runs on: the wgpu-native release and the adapter that was chosen.

#include "tarvelo/renderer/device/gpu_device.h"

#include <webgpu/webgpu.h>

#include <string>

namespace tarvelo::renderer {

struct AdapterDescription {
  std::string name;     // the device name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  std::string backend;  // as backend_name gives it
  std::string vendor;
  std::string driver;  // the implementation's description of the driver
};

// wgpu-native's own version as "major.minor.patch.build".
std::string wgpu_version_text();

// Empty fields for a null adapter or when the adapter gives no information.
AdapterDescription describe_adapter(WGPUAdapter adapter);

// Whether the adapter is a software rasterizer running on the CPU; false when it does not say.
bool runs_on_cpu(WGPUAdapter adapter);

// Lines "key: value" naming the WebGPU implementation and its version, the adapter, its backend
// and driver, and the versions of Dear ImGui and GLFW the renderer was built with.
std::string gpu_info_report(const GpuDevice& gpu);

}  // namespace tarvelo::renderer
