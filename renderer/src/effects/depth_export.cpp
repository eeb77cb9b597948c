/*
 * Turns a multisampled depth view into a single-sample Depth32Float texture that can be copied
 * from. The pipeline is built once in the constructor; record then makes the target fit the
 * requested size and draws the screen in bands, the fragment shader writing sample 0 of each texel
 * as its depth. Work is only recorded into the caller's encoder, so the texture holds the new
 * depth once those commands have been submitted and run. Its format and CopySrc usage are ones
 * read_texture_level accepts.
 */
#include "tarvelo/renderer/effects/depth_export.h"

#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/timed_pass.h"
#include "device/wgsl_module.h"
#include "models/pipeline_parts.h"

namespace tarvelo::renderer {

namespace {

// Must equal `bands` in the shader, which scales the band height by it. Band 0 is at the bottom;
// band 3 spans y from -0.625 to -0.5. A smaller count here would leave the top of the target at
// its clear value.
constexpr uint32_t bands = 16;

// The screen in horizontal bands of two triangles, one draw a band.
constexpr std::string_view depth_export_wgsl = R"(
const bands: u32 = 16u;

@group(0) @binding(0) var source: texture_depth_multisampled_2d;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(-1.0, 1.0),
                                      vec2<f32>(-1.0, 1.0), vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0));
    let band = i / 6u;
    let corner = corners[i % 6u];
    return vec4<f32>(corner.x, -1.0 + (f32(band) + corner.y) * 2.0 / f32(bands), 0.0, 1.0);
}

@fragment
fn fs_main(@builtin(position) position: vec4<f32>) -> @builtin(frag_depth) f32 {
    return textureLoad(source, vec2<i32>(position.xy), 0);
}
)";

}  // namespace

// Owns its GPU handles except the device, which is borrowed and must outlive it.
struct DepthExport::Impl {
  WGPUDevice device = nullptr;
  // Kept after construction because record builds a bind group from it on each call.
  WGPUBindGroupLayout layout = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUTexture target = nullptr;
  WGPUTextureView target_view = nullptr;
  uint32_t width = 0, height = 0;

  // A step that fails leaves `pipeline` or `layout` null, which is_ready reports; nothing is
  // thrown here.
  explicit Impl(WGPUDevice d) : device(d) {
    WGPUBindGroupLayoutEntry source =
        texture_layout_entry(0, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2D);
    // Has to agree with the shader's texture_depth_multisampled_2d, or the pipeline is invalid.
    source.texture.multisampled = true;
    layout = make_layout(device, "depth-export", {source});
    WGPUShaderModule module = create_wgsl_module(device, depth_export_wgsl, "depth-export");
    WGPUPipelineLayout pipeline_layout = make_pipeline_layout(device, {layout});
    if (module && pipeline_layout) {
      // Always makes each fragment replace the stored depth whatever its value, as a plain copy
      // needs.
      WGPUDepthStencilState depth = depth_state(true, WGPUCompareFunction_Always);
      // begin_depth_pass marks the stencil read-only, so the pipeline must not write it.
      depth.stencilReadMask = 0;
      depth.stencilWriteMask = 0;
      WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
      fragment.module = module;
      fragment.entryPoint = pipeline_text("fs_main");
      WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
      desc.label = pipeline_text("depth-export");
      desc.layout = pipeline_layout;
      desc.vertex.module = module;
      desc.vertex.entryPoint = pipeline_text("vs_main");
      desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
      desc.depthStencil = &depth;
      desc.multisample.count = 1;
      desc.multisample.mask = 0xFFFFFFFF;
      desc.fragment = &fragment;
      pipeline = wgpuDeviceCreateRenderPipeline(device, &desc);
    }
    // The pipeline keeps what it needs of these, so they can go as soon as it is made.
    release_handle(module, wgpuShaderModuleRelease);
    release_handle(pipeline_layout, wgpuPipelineLayoutRelease);
  }

  void release_target() {
    release_handle(target_view, wgpuTextureViewRelease);
    // Frees the memory at once, whoever else holds a reference. Commands recorded with the old
    // target must therefore be submitted before a call with another size.
    if (target) wgpuTextureDestroy(target);
    release_handle(target, wgpuTextureRelease);
    width = height = 0;
  }

  // Reuses the target while the size stays the same. A new size replaces both handles, so callers
  // should fetch depth_texture and depth_view again after record.
  bool ensure_target(uint32_t w, uint32_t h) {
    if (target && width == w && height == h) return true;
    release_target();
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.label = pipeline_text("depth-export-target");
    desc.usage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_RenderAttachment;
    desc.size = {w, h, 1};
    desc.format = WGPUTextureFormat_Depth32Float;
    target = wgpuDeviceCreateTexture(device, &desc);
    if (target) target_view = wgpuTextureCreateView(target, nullptr);
    // Catches a failed texture as well as a failed view, and leaves size 0x0 so the next call
    // tries again.
    if (!target_view) {
      release_target();
      return false;
    }
    width = w;
    height = h;
    return true;
  }

  ~Impl() {
    release_target();
    release_handle(pipeline, wgpuRenderPipelineRelease);
    release_handle(layout, wgpuBindGroupLayoutRelease);
  }
};

DepthExport::DepthExport(WGPUDevice device) {
  if (device) impl_ = std::make_unique<Impl>(device);
}
DepthExport::~DepthExport() = default;

bool DepthExport::is_ready() const { return impl_ && impl_->layout && impl_->pipeline; }

// Returns without recording when something is missing, with no sign to the caller; a target from
// an earlier call may then still hold its old depth.
void DepthExport::record(WGPUCommandEncoder encoder, WGPUTextureView multisampled_depth, uint32_t width,
                         uint32_t height) {
  if (!is_ready() || !encoder || !multisampled_depth || width == 0 || height == 0) return;
  if (!impl_->ensure_target(width, height)) return;
  WGPUBindGroup group = make_bind_group(impl_->device, impl_->layout, {view_entry(0, multisampled_depth)});
  if (!group) return;
  WGPURenderPassEncoder pass = begin_depth_pass(encoder, impl_->target_view, 0.0f, pass_kind::depth_copy);
  wgpuRenderPassEncoderSetPipeline(pass, impl_->pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
  // The first vertex selects the band: i = 3 draws vertices 18 to 23, and the shader's index / 6
  // gives 3.
  for (uint32_t i = 0; i < bands; ++i) wgpuRenderPassEncoderDraw(pass, 6, 1, 6 * i, 0);
  end_pass(pass);
  // The recorded pass holds its own reference to the group until the commands are done.
  wgpuBindGroupRelease(group);
}

// Null until a call to record has made a target. The handle is lent without an added reference, so
// the caller must not release it.
WGPUTexture DepthExport::depth_texture() const { return impl_ ? impl_->target : nullptr; }
WGPUTextureView DepthExport::depth_view() const { return impl_ ? impl_->target_view : nullptr; }

}  // namespace tarvelo::renderer
