// The sharp way of the cab screens: each surface's content rendered into a target of its own at
// about 5 pixels a millimetre, then its mip chain built level by level.

#include "cab_screens_impl.h"

#include "device/gpu_buffers.h"
#include "device/small_pipelines.h"

#include <cmath>

namespace tarvelo::renderer {

// Serves both for a change of size and for a target that was only partly built.
void ScreenTarget::release() {
  for (WGPUBindGroup& g : down_groups) release_handle(g, wgpuBindGroupRelease);
  for (WGPUTextureView& v : level_views) release_handle(v, wgpuTextureViewRelease);
  down_groups.clear();
  level_views.clear();
  release_handle(composite_group, wgpuBindGroupRelease);
  release_handle(all_levels, wgpuTextureViewRelease);
  release_handle(area_group, wgpuBindGroupRelease);
  release_handle(area_buffer, wgpuBufferRelease);
  release_handle(texture, wgpuTextureRelease);
  // A zero size never matches a requested one, which is at least 64, so target_for builds the
  // target anew.
  width = height = levels = 0;
  rendered = false;
}

// Never returns null; the caller must check the texture, which tells whether the target is usable.
// The pointer goes into targets, so a later call that grows the vector invalidates it.
ScreenTarget* CabScreens::Impl::target_for(uint32_t surface, uint32_t width, uint32_t height) {
  if (targets.size() <= surface) targets.resize(size_t(surface) + 1);
  ScreenTarget& t = targets[surface];
  if (t.texture && t.width == width && t.height == height) return &t;
  t.release();

  // The full chain down to 1x1: a longer side of 1000 gives 1 + 9 = 10 levels, 2048 gives 12.
  const uint32_t levels = 1 + uint32_t(std::floor(std::log2(double(std::max(width, height)))));
  WGPUTextureDescriptor d = WGPU_TEXTURE_DESCRIPTOR_INIT;
  d.label = {"cab screen image", WGPU_STRLEN};
  d.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  d.dimension = WGPUTextureDimension_2D;
  d.size = {width, height, 1};
  // With an sRGB format the GPU encodes on writing and decodes on reading, so blending and
  // filtering work on linear values.
  d.format = WGPUTextureFormat_RGBA8UnormSrgb;
  d.mipLevelCount = levels;
  d.sampleCount = 1;
  t.texture = wgpuDeviceCreateTexture(device, &d);
  if (!t.texture) return &t;
  t.width = width;
  t.height = height;
  t.levels = levels;
  // One view per level, because a pass may not sample the level it renders to. Level 0 is drawn
  // from the content and has nothing above it, hence its null group.
  for (uint32_t j = 0; j < levels; ++j) {
    WGPUTextureViewDescriptor v = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
    v.baseMipLevel = j;
    v.mipLevelCount = 1;
    t.level_views.push_back(wgpuTextureCreateView(t.texture, &v));
    t.down_groups.push_back(
        j == 0 ? nullptr
               : make_bind_group(device, image_layout,
                                 {view_entry(0, t.level_views[j - 1]), sampler_entry(1, s3)}));
  }
  t.all_levels = wgpuTextureCreateView(t.texture, nullptr);
  t.composite_group =
      make_bind_group(device, image_layout, {view_entry(0, t.all_levels), sampler_entry(1, s4)});
  t.area_buffer = create_filled_buffer(device, WGPUBufferUsage_Uniform, 16, "cab screen area");
  t.area_group =
      t.area_buffer ? make_bind_group(device, surface_layout, {buffer_entry(0, t.area_buffer, 16)}) : nullptr;
  // A single missing object gives up the whole target, so that later code need not check the parts
  // one by one.
  bool complete = t.all_levels && t.composite_group && t.area_group;
  for (uint32_t j = 0; j < levels; ++j)
    complete = complete && t.level_views[j] && (j == 0 || t.down_groups[j]);
  if (!complete) t.release();
  return &t;
}

namespace {

WGPURenderPassEncoder begin_target_pass(WGPUCommandEncoder encoder, WGPUTextureView view) {
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = view;
  colour.loadOp = WGPULoadOp_Clear;
  colour.storeOp = WGPUStoreOp_Store;
  // Transparent black is the empty value for premultiplied colour; what no draw covers stays
  // see-through in the composite.
  colour.clearValue = {0, 0, 0, 0};
  WGPURenderPassDescriptor pass = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  pass.colorAttachmentCount = 1;
  pass.colorAttachments = &colour;
  return wgpuCommandEncoderBeginRenderPass(encoder, &pass);
}

}  // namespace

// Draws the surface's content into level 0, then each further level from the one before. The order
// of the passes matters, as level j reads what the pass for level j - 1 stored.
void CabScreens::Impl::render_surface(WGPUCommandEncoder encoder, uint32_t surface, ScreenTarget& t) {
  WGPURenderPassEncoder pass = begin_target_pass(encoder, t.level_views[0]);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, content_buffer, 0, content_size);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, t.area_group, 0, nullptr);
  WGPURenderPipeline current = nullptr;
  // List order is kept, since blended draws depend on what lies beneath them. The pipeline is set
  // only when it changes.
  for (const ScreenDraw& draw : draws) {
    if (draw.surface != surface) continue;
    WGPURenderPipeline wanted = draw.blend ? content_blended : content_opaque;
    if (wanted != current) wgpuRenderPassEncoderSetPipeline(pass, current = wanted);
    wgpuRenderPassEncoderSetBindGroup(pass, 1, images[draw.image].sharp_group, 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, draw.vertex_count, 1, draw.first_vertex, 0);
  }
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  for (uint32_t j = 1; j < t.levels; ++j) {
    WGPURenderPassEncoder down = begin_target_pass(encoder, t.level_views[j]);
    wgpuRenderPassEncoderSetPipeline(down, downsample);
    wgpuRenderPassEncoderSetBindGroup(down, 0, t.down_groups[j], 0, nullptr);
    wgpuRenderPassEncoderDraw(down, 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(down);
    wgpuRenderPassEncoderRelease(down);
  }
}

// Runs after set_screens and before draw, outside any render pass, because it opens passes of its
// own on the encoder. Whenever it returns early, recorded stays false and draw takes the direct
// way.
void CabScreens::record(WGPUCommandEncoder encoder) {
  Impl& m = *impl_;
  m.recorded = false;
  if (!screen_supersampling() || !m.ready() || m.draws.empty() || !m.content_buffer || !encoder) return;
  WGPUQueue queue = wgpuDeviceGetQueue(m.device);
  if (!queue) return;
  wgpuQueueRelease(queue);
  // Cleared for all targets, also those whose surface has no draws now, so that draw does not
  // composite an old image.
  for (ScreenTarget& t : m.targets) t.rendered = false;
  for (uint32_t i = 0; i < m.surfaces.size(); ++i) {
    bool drawn = false;
    for (const ScreenDraw& draw : m.draws) drawn = drawn || draw.surface == i;
    if (!drawn) continue;
    // The target covers the area, not just the surface, so its side grows with overhanging
    // content: 0.1 m wide with an extent of 1.2 gives 600 pixels instead of 500.
    const ScreenArea area = screen_area(m.vertices, m.draws, i);
    const ScreenSurface& s = m.surfaces[i];
    ScreenTarget* t = m.target_for(i, screen_target_side(area.z - area.x, s.size.x),
                                   screen_target_side(area.w - area.y, s.size.y));
    if (!t->texture) continue;  // left undrawn this frame
    t->area = area;
    // Each target has its own area buffer, so several surfaces with different areas can be
    // recorded into one encoder.
    if (!write_buffer(m.device, t->area_buffer, 0, &area, 16)) continue;
    m.render_surface(encoder, i, *t);
    t->rendered = true;
  }
  // Set even if some surfaces were skipped; those are missing from the composite and do not fall
  // back to the direct way.
  m.recorded = true;
}

}  // namespace tarvelo::renderer
