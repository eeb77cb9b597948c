// GLFW opens a window on the X display (Xvfb in CI) and wgpu-native configures a surface on it.

#include "tarvelo/renderer/device/glfw_surface.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/texture_readback.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tarvelo::renderer {
namespace {

void print_glfw_error(int code, const char* text) { std::fprintf(stderr, "glfw error %d: %s\n", code, text); }

TEST(WindowSurface, XvfbWindowGetsConfiguredSurface) {
  const char* display = std::getenv("DISPLAY");
  // Covers both an unset variable and one set to an empty string.
  ASSERT_TRUE(display && *display) << "DISPLAY is not set: run the display tests under xvfb-run -a";
  // Set before glfwInit, which GLFW allows, so that a failure to start is also printed with its
  // reason.
  glfwSetErrorCallback(print_glfw_error);
  ASSERT_TRUE(glfwInit()) << "GLFW cannot start on display " << display;
  // Stops GLFW from creating an OpenGL context, which would compete with the WebGPU surface for
  // the window.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* window = glfwCreateWindow(320, 240, "tarvelo surface test", nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  GpuDevice gpu = create_gpu_device(backend_vulkan);
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  std::string error;
  WGPUSurface surface = create_glfw_surface(gpu.instance, window, error);
  ASSERT_NE(surface, nullptr) << error;

  WGPUSurfaceCapabilities caps = WGPU_SURFACE_CAPABILITIES_INIT;
  // The capability arrays belong to the implementation and stay valid until
  // wgpuSurfaceCapabilitiesFreeMembers at the end of the test.
  ASSERT_EQ(wgpuSurfaceGetCapabilities(surface, gpu.adapter, &caps), WGPUStatus_Success);
  ASSERT_GT(caps.formatCount, 0u);
  ASSERT_GT(caps.alphaModeCount, 0u);
  WGPUTextureFormat format = caps.formats[0];
  // Takes BGRA8Unorm wherever it stands in the list and otherwise keeps the first format offered.
  for (size_t i = 0; i < caps.formatCount; ++i)
    if (caps.formats[i] == WGPUTextureFormat_BGRA8Unorm) format = caps.formats[i];
  const bool can_copy = (caps.usages & WGPUTextureUsage_CopySrc) != 0;

  int fb_width = 0, fb_height = 0;
  // The surface is sized in pixels, and on a scaled display these can differ from the 320 x 240
  // asked for the window.
  glfwGetFramebufferSize(window, &fb_width, &fb_height);
  ASSERT_GT(fb_width, 0);
  WGPUSurfaceConfiguration config = WGPU_SURFACE_CONFIGURATION_INIT;
  config.device = gpu.device;
  config.format = format;
  // CopySrc is requested just when the surface offers it, as configuring with an unsupported usage
  // is a validation error.
  config.usage = WGPUTextureUsage_RenderAttachment | (can_copy ? WGPUTextureUsage_CopySrc : 0);
  config.width = static_cast<uint32_t>(fb_width);
  config.height = static_cast<uint32_t>(fb_height);
  config.alphaMode = caps.alphaModes[0];
  // Fifo is the present mode that WebGPU surfaces have to support, so it needs no search through
  // the capabilities.
  config.presentMode = WGPUPresentMode_Fifo;
  wgpuSurfaceConfigure(surface, &config);

  // One frame: clear the surface texture, check it when it can be copied, present it.
  WGPUSurfaceTexture frame = WGPU_SURFACE_TEXTURE_INIT;
  wgpuSurfaceGetCurrentTexture(surface, &frame);
  // Suboptimal still delivers a usable texture; the other statuses give nothing to draw into.
  ASSERT_TRUE(frame.status == WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
              frame.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal)
      << "status " << frame.status;
  WGPUTextureView view = wgpuTextureCreateView(frame.texture, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  WGPURenderPassColorAttachment color = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  color.view = view;
  // The pass contains no draw: the clear on load, kept by the store, is what turns the frame red.
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = {1.0, 0.0, 0.0, 1.0};
  WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  pass_desc.colorAttachmentCount = 1;
  pass_desc.colorAttachments = &color;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
  wgpuQueueRelease(queue);
  if (can_copy && (format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_RGBA8Unorm)) {
    // Has to happen before the present call, after which the frame's texture may no longer be
    // used.
    const auto pixels = read_texture_rgba8(gpu, frame.texture, config.width, config.height, error);
    ASSERT_FALSE(pixels.empty()) << error;
    // Red is byte 2 of a B, G, R, A texel and byte 0 of an R, G, B, A one. Green is byte 1 in
    // both, so the second check needs no such choice.
    const size_t red = format == WGPUTextureFormat_BGRA8Unorm ? 2 : 0;
    EXPECT_EQ(pixels[red], 255);
    EXPECT_EQ(pixels[1], 0);
  }
  EXPECT_EQ(wgpuSurfacePresent(surface), WGPUStatus_Success);
  std::printf("surface format %d, %dx%d, copy-back %s\n", static_cast<int>(format), fb_width, fb_height,
              can_copy ? "checked" : "not offered");

  // Torn down from the inside out: the frame's view and texture, then the surface, then the device
  // and instance, and last the window that the surface was made from.
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(frame.texture);
  wgpuSurfaceCapabilitiesFreeMembers(caps);
  wgpuSurfaceUnconfigure(surface);
  wgpuSurfaceRelease(surface);
  gpu.release_webgpu();
  glfwDestroyWindow(window);
  glfwTerminate();
}

}  // namespace
}  // namespace tarvelo::renderer
