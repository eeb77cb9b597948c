#pragma once
// The WebGPU device everything is drawn on: instance, adapter and device of one backend.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::renderer {

// Backend choice as stored in settings and given on the command line.
inline constexpr int backend_auto = 0;
inline constexpr int backend_vulkan = 1;
inline constexpr int backend_dx12 = 2;
inline constexpr int backend_opengl = 3;

// Owns its three handles; moved, never shared.
struct GpuDevice {
  WGPUInstance instance = nullptr;
  WGPUAdapter adapter = nullptr;
  WGPUDevice device = nullptr;
  std::string error;

  GpuDevice() = default;
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;
  GpuDevice(GpuDevice&& other) noexcept;
  GpuDevice& operator=(GpuDevice&& other) noexcept;
  ~GpuDevice();

  // Releases device, adapter and instance, in that order, each only when set.
  void release_webgpu();
};

// State of one adapter or device request while it is waited for.
struct RequestResult {
  void* handle = nullptr;
  uint32_t status = 0;  // not success until the callback says so
  bool done = false;
};

// Stores what a request callback delivers into the RequestResult it was given.
void on_request_done(RequestResult& result, uint32_t status, void* handle);

GpuDevice create_gpu_device(int backend);
// Tries the chosen backend, then Vulkan, Direct3D 12 and OpenGL in turn.
GpuDevice create_gpu_device_with_fallback(int backend);
GpuDevice create_gpu_device_auto();

std::optional<int> parse_backend_setting(std::string_view text);
const char* backend_setting_name(int backend);
// Name of the adapter's backend type ("Vulkan", "OpenGL", ...); "-" for no adapter.
const char* backend_name(WGPUAdapter adapter);
const char* gpu_implementation_name();

// The multisample count to use for a requested one: 1, 2, 4 or 8.
uint32_t supported_msaa_samples(const GpuDevice& device, uint32_t requested);

// Uncaptured-error callback: one line on standard error.
void on_gpu_error(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message, void* userdata1,
                  void* userdata2);

}  // namespace tarvelo::renderer
