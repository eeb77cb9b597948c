/*
 * Translates between backend settings, their text names and the names shown for an adapter.
 * Parsing accepts two spellings for DirectX 12 and OpenGL but only one is given back, so "d3d12"
 * returns as "dx12" and "gl" as "opengl".
 */
#include "tarvelo/renderer/device/gpu_device.h"

namespace tarvelo::renderer {

// The match is exact, case included: "Vulkan" or an empty text gives nothing, which callers can
// tell apart from "auto".
std::optional<int> parse_backend_setting(std::string_view text) {
  if (text == "auto") return backend_auto;
  if (text == "vulkan") return backend_vulkan;
  if (text == "dx12" || text == "d3d12") return backend_dx12;
  if (text == "opengl" || text == "gl") return backend_opengl;
  return std::nullopt;
}

const char* backend_setting_name(int backend) {
  switch (backend) {
    case backend_vulkan:
      return "vulkan";
    case backend_dx12:
      return "dx12";
    case backend_opengl:
      return "opengl";
    default:
      return "auto";
  }
}

const char* backend_name(WGPUAdapter adapter) {
  if (!adapter) return "-";
  WGPUAdapterInfo info = WGPU_ADAPTER_INFO_INIT;
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return "?";
  // The type is a plain value, so the strings in info can be freed here, ahead of the many returns
  // below.
  const WGPUBackendType type = info.backendType;
  wgpuAdapterInfoFreeMembers(info);
  switch (type) {
    case WGPUBackendType_D3D11:
      return "DirectX 11";
    case WGPUBackendType_D3D12:
      return "DirectX 12";
    case WGPUBackendType_Metal:
      return "Metal";
    case WGPUBackendType_Vulkan:
      return "Vulkan";
    case WGPUBackendType_OpenGL:
      return "OpenGL";
    case WGPUBackendType_OpenGLES:
      return "OpenGL ES";
    default:
      return "?";
  }
}

const char* gpu_implementation_name() { return "wgpu-native"; }

}  // namespace tarvelo::renderer
