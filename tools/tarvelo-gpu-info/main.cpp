// Prints the WebGPU implementation and the adapter the renderer would use.
//   tarvelo-gpu-info [auto|vulkan|dx12|opengl]
// Exit codes: 0 with a device, 2 for a bad argument, 3 when no device can be created.

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_info.h"

#include <cstdio>

int main(int argc, char** argv) {
  using namespace tarvelo::renderer;
  int backend = backend_auto;
  if (argc > 2) {
    std::fprintf(stderr, "usage: tarvelo-gpu-info [auto|vulkan|dx12|opengl]\n");
    return 2;
  }
  if (argc == 2) {
    const auto parsed = parse_backend_setting(argv[1]);
    if (!parsed) {
      std::fprintf(stderr, "unknown backend: %s\n", argv[1]);
      return 2;
    }
    backend = *parsed;
  }
  GpuDevice gpu = create_gpu_device_with_fallback(backend);
  if (!gpu.device) {
    std::fprintf(stderr, "WebGPU device failed: %s\n", gpu.error.c_str());
    return 3;
  }
  std::fputs(gpu_info_report(gpu).c_str(), stdout);
  return 0;
}
