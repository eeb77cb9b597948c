/*
 * Describes the GPU setup as text: library versions, adapter, backend and driver. gpu_info_report
 * fills its lines from describe_adapter and the version functions. A null adapter or a failed
 * query leaves the adapter's fields empty instead of failing, so the report keeps all its lines.
 */
#include "tarvelo/renderer/device/gpu_info.h"

#include "tarvelo/renderer/device/gpu_device.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <webgpu/wgpu.h>

#include <cstring>

namespace tarvelo::renderer {

namespace {

// Copies the text, so callers may free the adapter info afterwards. A view without data becomes an
// empty string.
std::string to_string(WGPUStringView view) {
  if (!view.data) return {};
  if (view.length == WGPU_STRLEN) return std::string(view.data);
  return std::string(view.data, view.length);
}

}  // namespace

std::string wgpu_version_text() {
  const uint32_t v = wgpuGetVersion();
  // One byte per part, highest first: 0x01020304 reads as 1.2.3.4.
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xff) + "." +
         std::to_string((v >> 8) & 0xff) + "." + std::to_string(v & 0xff);
}

AdapterDescription describe_adapter(WGPUAdapter adapter) {
  AdapterDescription out;
  if (!adapter) return out;
  WGPUAdapterInfo info = WGPU_ADAPTER_INFO_INIT;
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return out;
  out.name = to_string(info.device);
  out.vendor = to_string(info.vendor);
  out.driver = to_string(info.description);
  // Invalidates the views in info, so the copies above have to come first.
  wgpuAdapterInfoFreeMembers(info);
  out.backend = backend_name(adapter);
  return out;
}

// False also stands for a null adapter or a failed query; only true is a definite answer.
bool runs_on_cpu(WGPUAdapter adapter) {
  if (!adapter) return false;
  WGPUAdapterInfo info = WGPU_ADAPTER_INFO_INIT;
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return false;
  const bool cpu = info.adapterType == WGPUAdapterType_CPU;
  wgpuAdapterInfoFreeMembers(info);
  return cpu;
}

std::string gpu_info_report(const GpuDevice& gpu) {
  const AdapterDescription adapter = describe_adapter(gpu.adapter);
  std::string out;
  // Appended piece by piece: GCC 12 sees the temporaries of a chain of + out of bounds.
  out += "renderer backend: ";
  out += gpu_implementation_name();
  out += " ";
  out += wgpu_version_text();
  out += "\n";
  out += "adapter: " + adapter.name + "\n";
  out += "backend: " + adapter.backend + "\n";
  out += "driver: " + adapter.driver + "\n";
  // IMGUI_VERSION is a literal joined in at compile time, whereas GLFW is asked at run time.
  out += "dear imgui: " IMGUI_VERSION "\n";
  out += std::string("glfw: ") + glfwGetVersionString() + "\n";
  return out;
}

}  // namespace tarvelo::renderer
