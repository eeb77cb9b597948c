/*
 * Draws the scene texture onto a target through a tone curve, with one render pass and one
 * triangle. The constructor builds the layout, pipeline and settings buffer once; record then
 * rewrites the buffer, binds it with the source view and encodes the pass. Every record call
 * shares that one buffer. If setup failed or an argument is null, record encodes nothing and the
 * target keeps what it had.
 */
#include "tarvelo/renderer/effects/tone_curve.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/timed_pass.h"
#include "device/wgsl_module.h"
#include "tone_curve_shader.h"

#include <array>

namespace tarvelo::renderer {

namespace {

constexpr uint64_t settings_bytes = 32;

// Copied byte for byte into the shader's Settings, so the order and the 4-byte size of the fields
// must match it. The padding rounds 20 bytes up to 32.
struct SettingsBlock {
  uint32_t curve;
  float exposure, night, night_exposure, saturation;
  float pad[3];
};
static_assert(sizeof(SettingsBlock) == settings_bytes);

}  // namespace

struct ToneCurve::Impl {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout layout = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUBuffer buffer = nullptr;

  Impl(WGPUDevice d, WGPUTextureFormat format) : device(d) {
    // The shader reads texels with textureLoad and has no sampler, so formats that cannot be
    // filtered work as a source too.
    layout = make_layout(
        device, "tone-curve",
        {texture_layout_entry(0, WGPUTextureSampleType_UnfilterableFloat, WGPUTextureViewDimension_2D),
         buffer_layout_entry(1, WGPUShaderStage_Fragment, WGPUBufferBindingType_Uniform, settings_bytes)});
    buffer = create_filled_buffer(device, WGPUBufferUsage_Uniform, settings_bytes, "tone-curve-settings");
    WGPUShaderModule module = create_wgsl_module(device, tone_curve_wgsl, "tone-curve");
    WGPUPipelineLayout pipeline_layout = make_pipeline_layout(device, {layout});
    SmallPipeline p;
    p.label = "tone-curve";
    p.module = module;
    p.layout = pipeline_layout;
    p.format = format;
    pipeline = create_small_pipeline(device, p);
    // The pipeline keeps what it needs of both, so these references can go as soon as it exists.
    release_handle(module, wgpuShaderModuleRelease);
    release_handle(pipeline_layout, wgpuPipelineLayoutRelease);
  }

  ~Impl() {
    if (buffer) wgpuBufferDestroy(buffer);
    release_handle(buffer, wgpuBufferRelease);
    release_handle(pipeline, wgpuRenderPipelineRelease);
    release_handle(layout, wgpuBindGroupLayoutRelease);
  }
};

ToneCurve::ToneCurve(WGPUDevice device, WGPUTextureFormat output_format) {
  if (device) impl_ = std::make_unique<Impl>(device, output_format);
}
ToneCurve::~ToneCurve() = default;

bool ToneCurve::is_ready() const { return impl_ && impl_->layout && impl_->pipeline && impl_->buffer; }

void ToneCurve::record(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target,
                       const Settings& settings) {
  if (!is_ready() || !encoder || !source || !target) return;
  const SettingsBlock block{settings.curve,          settings.exposure,   settings.night,
                            settings.night_exposure, settings.saturation, {0, 0, 0}};
  write_buffer(impl_->device, impl_->buffer, 0, &block, sizeof block);
  // Made anew for each call because the source view may differ from the last one.
  WGPUBindGroup group = make_bind_group(
      impl_->device, impl_->layout, {view_entry(0, source), buffer_entry(1, impl_->buffer, settings_bytes)});
  if (!group) return;
  WGPURenderPassEncoder pass = begin_target_pass(encoder, target, {0, 0, 0, 1}, pass_kind::tone_curve);
  wgpuRenderPassEncoderSetPipeline(pass, impl_->pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
  end_pass(pass);
  // The encoder holds its own reference to a bound group, so this one can be dropped before the
  // commands are submitted.
  wgpuBindGroupRelease(group);
}

}  // namespace tarvelo::renderer
