#pragma once
// The window's WebGPU surface, its present modes and the frame's render targets.

#include <webgpu/webgpu.h>

#include <cstdint>

struct GLFWwindow;

namespace tarvelo::renderer {
struct GpuDevice;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

struct WindowSurface {
  WGPUSurface surface = nullptr;
  WGPUSurfaceConfiguration config = WGPU_SURFACE_CONFIGURATION_INIT;
  bool configured = false;
  WGPUPresentMode uncapped_mode = WGPUPresentMode_Fifo;
  bool needs_offscreen = false;  // a capture run on a surface that cannot be copied
  bool depth_sampled = false;
  bool hdr = false;  // frames drawn into an RGBA16Float target that a tone curve maps onto the surface
  std::uint32_t samples = 1;
  std::uint32_t max_extent = 8192;  // the device's largest 2D texture side

  WGPUTexture depth = nullptr;
  WGPUTextureView depth_view = nullptr;
  WGPUTexture offscreen = nullptr;
  WGPUTexture msaa = nullptr;
  WGPUTextureView msaa_view = nullptr;
  WGPUTexture hdr_target = nullptr;
  WGPUTextureView hdr_view = nullptr;

  // RGBA16Float with the HDR frame, else the surface's format.
  WGPUTextureFormat frame_format() const;

  void recreate_targets();
  void release_targets();
  // Reconfigures for a new framebuffer size (each side at most `max_extent`) and recreates the targets.
  void resize(std::uint32_t width, std::uint32_t height);
  void set_vsync(bool on);
  void release();
};

// The best mode without vertical sync among those offered: Immediate, Mailbox, else Fifo.
WGPUPresentMode best_uncapped_mode(const WGPUPresentMode* modes, std::size_t count);
// BGRA8Unorm, else RGBA8Unorm, else the first offered; Undefined when none is offered.
WGPUTextureFormat pick_surface_format(const WGPUTextureFormat* formats, std::size_t count);

// Makes and configures the surface at width x height with Fifo; unconfigured when that fails.
WindowSurface choose_surface_format(const renderer::GpuDevice& gpu, GLFWwindow* window, bool capture_run,
                                    std::uint32_t samples, bool hdr = false, std::uint32_t width = 1280,
                                    std::uint32_t height = 720);

}  // namespace tarvelo::viewer
