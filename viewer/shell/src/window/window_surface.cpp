/*
 * Sets up a window's WebGPU surface and keeps the textures a frame is drawn into matched to its
 * size. choose_surface_format creates the surface, fills its configuration from what the adapter
 * offers, configures it and builds the targets. Later, resize and set_vsync edit that same
 * configuration and apply it again. Every target takes its size from the configuration, so width
 * and height must be stored there before recreate_targets runs.
 */
#include "tarvelo/viewer/shell/window/window_surface.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tarvelo/renderer/device/glfw_surface.h"
#include "tarvelo/renderer/device/gpu_device.h"

namespace tarvelo::viewer {

namespace {

// Returns null when the texture cannot be created, so callers test the result before making a view
// of it.
WGPUTexture make_target(WGPUDevice device, const WGPUSurfaceConfiguration& config, WGPUTextureFormat format,
                        WGPUTextureUsage usage, std::uint32_t samples) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.usage = usage;
  desc.size = {config.width, config.height, 1};
  desc.format = format;
  desc.sampleCount = samples;
  return wgpuDeviceCreateTexture(device, &desc);
}

// Destroying frees the memory without waiting for other references to go, while releasing gives up
// this handle. The null written back through the reference makes a second call do nothing.
template <typename T>
void drop_texture(T& texture) {
  if (!texture) return;
  wgpuTextureDestroy(texture);
  wgpuTextureRelease(texture);
  texture = nullptr;
}

void drop_view(WGPUTextureView& view) {
  if (view) wgpuTextureViewRelease(view);
  view = nullptr;
}

// Clears the multisampled targets once on the queue without waiting, resolving into a texture of
// the frame's size and format: a device that rasterises on the CPU maps their memory at the first
// touch and builds its resolve code at the first use, which then happen beside the rest of the
// set-up rather than in the first frame.
void warm_up_targets(const WindowSurface& surface) {
  WGPUDevice device = surface.config.device;
  WGPUTexture resolve =
      make_target(device, surface.config, surface.frame_format(), WGPUTextureUsage_RenderAttachment, 1);
  if (!resolve) return;
  WGPUTextureView resolve_view = wgpuTextureCreateView(resolve, nullptr);
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = surface.msaa_view;
  colour.resolveTarget = resolve_view;
  colour.loadOp = WGPULoadOp_Clear;
  colour.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
  depth.view = surface.depth_view;
  depth.depthLoadOp = WGPULoadOp_Clear;
  depth.depthStoreOp = WGPUStoreOp_Store;
  depth.depthClearValue = 0.0f;
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.colorAttachmentCount = 1;
  desc.colorAttachments = &colour;
  // An attachment without a view would be invalid, so when there is no depth view the pass clears
  // colour alone.
  desc.depthStencilAttachment = surface.depth_view ? &depth : nullptr;
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
  // No draw is recorded: the clears come from the load operations, and the resolve happens as the
  // pass ends.
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
  drop_view(resolve_view);
  wgpuTextureRelease(resolve);  // not destroyed: the queue holds it until the pass has run
}

}  // namespace

// Immediate wins wherever it stands in the list, so it returns at once, while Mailbox is only
// remembered because a later Immediate still beats it. {Fifo, Mailbox, Immediate} gives Immediate
// and {Fifo, Mailbox} gives Mailbox. An empty list gives Fifo, which WebGPU surfaces have to
// support.
WGPUPresentMode best_uncapped_mode(const WGPUPresentMode* modes, std::size_t count) {
  bool mailbox = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (modes[i] == WGPUPresentMode_Immediate) return WGPUPresentMode_Immediate;
    mailbox = mailbox || modes[i] == WGPUPresentMode_Mailbox;
  }
  return mailbox ? WGPUPresentMode_Mailbox : WGPUPresentMode_Fifo;
}

// The outer loop runs over the wanted formats, so their order decides and not the order offered:
// {RGBA8Unorm, BGRA8Unorm} gives BGRA8Unorm. With neither on offer the first offered format is
// taken, and an empty list gives Undefined.
WGPUTextureFormat pick_surface_format(const WGPUTextureFormat* formats, std::size_t count) {
  for (WGPUTextureFormat wanted : {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm})
    for (std::size_t i = 0; i < count; ++i)
      if (formats[i] == wanted) return wanted;
  return count ? formats[0] : WGPUTextureFormat_Undefined;
}

// Views go before the textures they look into. Each handle is null afterwards, so this may run on
// targets that were never made, and more than once.
void WindowSurface::release_targets() {
  drop_view(depth_view);
  drop_texture(depth);
  drop_texture(offscreen);
  drop_view(msaa_view);
  drop_texture(msaa);
  drop_view(hdr_view);
  drop_texture(hdr_target);
}

// The multisampled target and the texture it resolves into must share one format, so both warm-up
// and target creation ask here.
WGPUTextureFormat WindowSurface::frame_format() const {
  return hdr ? WGPUTextureFormat_RGBA16Float : config.format;
}

void WindowSurface::recreate_targets() {
  release_targets();
  // A texture cannot have a zero extent, so with no device or an empty size the targets simply
  // stay null.
  if (!config.device || !config.width || !config.height) return;
  const WGPUTextureUsage depth_usage =
      WGPUTextureUsage_RenderAttachment | (depth_sampled ? WGPUTextureUsage_TextureBinding : 0);
  // Depth gets the same sample count as the multisampled colour target, because the attachments of
  // one pass must agree on it.
  depth = make_target(config.device, config, WGPUTextureFormat_Depth32Float, depth_usage, samples);
  depth_view = depth ? wgpuTextureCreateView(depth, nullptr) : nullptr;
  if (needs_offscreen)
    offscreen = make_target(config.device, config, config.format,
                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc, 1);
  if (samples > 1) {
    msaa = make_target(config.device, config, frame_format(), WGPUTextureUsage_RenderAttachment, samples);
    msaa_view = msaa ? wgpuTextureCreateView(msaa, nullptr) : nullptr;
  }
  if (hdr) {
    hdr_target = make_target(config.device, config, WGPUTextureFormat_RGBA16Float,
                             WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding, 1);
    hdr_view = hdr_target ? wgpuTextureCreateView(hdr_target, nullptr) : nullptr;
  }
}

void WindowSurface::resize(std::uint32_t width, std::uint32_t height) {
  // A window may be wider than the device's textures (up to 16384 pixels); configuring the surface
  // that large fails validation and ends the process, so the surface stops at the limit.
  width = std::min(width, max_extent);
  height = std::min(height, max_extent);
  // The comparison follows the clamp: with a limit of 16384, going from 17000 to 18000 pixels wide
  // changes nothing and rebuilds nothing.
  if (width == config.width && height == config.height) return;
  config.width = width;
  config.height = height;
  if (configured) wgpuSurfaceConfigure(surface, &config);
  recreate_targets();
}

// Only the present mode changes, so the targets are kept. Where uncapped_mode is itself Fifo,
// switching vsync either way returns early without configuring the surface again.
void WindowSurface::set_vsync(bool on) {
  const WGPUPresentMode mode = on ? WGPUPresentMode_Fifo : uncapped_mode;
  if (!configured || mode == config.presentMode) return;
  config.presentMode = mode;
  wgpuSurfaceConfigure(surface, &config);
}

// The surface is unconfigured while its handle is still held. Clearing the flag and the handle
// lets a second call pass through harmlessly.
void WindowSurface::release() {
  release_targets();
  if (configured) wgpuSurfaceUnconfigure(surface);
  configured = false;
  if (surface) wgpuSurfaceRelease(surface);
  surface = nullptr;
}

// Failure shows in the result: a null surface means creation failed, while a surface with
// configured still false means that the adapter's capabilities could not be read or lacked a
// format or alpha mode. In the second case the caller still holds a surface to release.
WindowSurface choose_surface_format(const renderer::GpuDevice& gpu, GLFWwindow* window, bool capture_run,
                                    std::uint32_t samples, bool hdr, std::uint32_t width,
                                    std::uint32_t height) {
  WindowSurface out;
  out.samples = samples;
  out.hdr = hdr;
  std::string error;
  out.surface = renderer::create_glfw_surface(gpu.instance, window, error);
  if (!out.surface) {
    std::fprintf(stderr, "surface: %s\n", error.c_str());
    return out;
  }
  WGPUSurfaceCapabilities caps = WGPU_SURFACE_CAPABILITIES_INIT;
  if (wgpuSurfaceGetCapabilities(out.surface, gpu.adapter, &caps) != WGPUStatus_Success) return out;
  const bool copyable = (caps.usages & WGPUTextureUsage_CopySrc) != 0;
  // A capture run reads the frame back, so it needs a texture that can be copied from. If the
  // surface allows CopySrc, that usage is added to the configuration below; if not, a separate
  // offscreen texture is made.
  out.needs_offscreen = capture_run && !copyable;
  out.uncapped_mode = best_uncapped_mode(caps.presentModes, caps.presentModeCount);
  if (caps.formatCount && caps.alphaModeCount) {
    WGPULimits limits = WGPU_LIMITS_INIT;
    if (wgpuDeviceGetLimits(gpu.device, &limits) == WGPUStatus_Success && limits.maxTextureDimension2D)
      out.max_extent = limits.maxTextureDimension2D;
    out.config.device = gpu.device;
    out.config.format = pick_surface_format(caps.formats, caps.formatCount);
    out.config.usage =
        WGPUTextureUsage_RenderAttachment | (capture_run && copyable ? WGPUTextureUsage_CopySrc : 0);
    out.config.width = width;
    out.config.height = height;
    out.config.alphaMode = caps.alphaModes[0];
    // Presentation starts with vsync on, and uncapped_mode is only kept for a later
    // set_vsync(false).
    out.config.presentMode = WGPUPresentMode_Fifo;
    std::printf("surface format: %d (first offered %d)\n", int(out.config.format), int(caps.formats[0]));
    std::fflush(stdout);
    wgpuSurfaceConfigure(out.surface, &out.config);
    out.configured = true;
    out.recreate_targets();
    if (out.msaa_view) warm_up_targets(out);
  }
  // The lists in caps belong to the library's allocation, so they are freed only after the last
  // read of formats and alphaModes.
  wgpuSurfaceCapabilitiesFreeMembers(caps);
  return out;
}

}  // namespace tarvelo::viewer
