/*
 * Owns the GPU objects that all models share: bind group layouts, frame buffers, samplers, a
 * fallback texture and the pipelines. The constructor makes layouts before the pipelines built
 * from them, and path 0 is compiled there while another path waits for its first use. The public
 * class forwards to Impl and, without a device, has none, so its methods then do nothing or return
 * defaults. Handles it returns stay owned by Impl, whose destructor waits for submitted work
 * before releasing them.
 */
#include "tarvelo/renderer/models/model_renderer.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/parallel_pipelines.h"
#include "model_renderer_impl.h"

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/models/model_gpu_records.h"
#include "tarvelo/renderer/models/model_pipelines.h"
#include "tarvelo/renderer/models/model_shader.h"

#include <webgpu/wgpu.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tarvelo::renderer {

namespace {

// Used as minimum binding sizes, so WebGPU can reject a buffer too small for one record. The C++
// structs must keep the layout the shaders declare.
constexpr uint64_t draw_record_bytes = sizeof(GpuDraw);
constexpr uint64_t instance_record_bytes = sizeof(GpuInstance);
constexpr uint64_t local_record_bytes = sizeof(GpuLocal);
constexpr uint64_t depth_frame_bytes = sizeof(GpuDepthFrame);

WGPUBindGroupLayoutEntry storage_entry(uint32_t binding, WGPUShaderStage visibility, uint64_t min_size) {
  // Read-only, because WebGPU does not allow writable storage buffers in the vertex stage.
  return buffer_layout_entry(binding, visibility, WGPUBufferBindingType_ReadOnlyStorage, min_size);
}

// With dynamic set, the offset is given when the group is bound, so one buffer can hold the
// uniforms of several passes.
WGPUBindGroupLayoutEntry uniform_entry(uint64_t min_size, bool dynamic) {
  return buffer_layout_entry(0, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
                             WGPUBufferBindingType_Uniform, min_size, dynamic);
}

// Instances, instance ids and Locals: the same three bindings in the frame and depth groups.
std::vector<WGPUBindGroupLayoutEntry> frame_entries(WGPUBindGroupLayoutEntry uniform) {
  return {uniform, storage_entry(1, WGPUShaderStage_Vertex, instance_record_bytes),
          storage_entry(2, WGPUShaderStage_Vertex, 8),
          storage_entry(3, WGPUShaderStage_Vertex, local_record_bytes)};
}

WGPUBuffer make_uniform_buffer(WGPUDevice device, uint64_t size) {
  return create_filled_buffer(device, WGPUBufferUsage_Uniform, size);
}

void release_buffer(WGPUBuffer& b) {
  if (!b) return;
  // Destroy frees the memory without waiting for other references to go, so the caller must be
  // sure that no work still needs the buffer. Clearing the handle makes a second call harmless.
  wgpuBufferDestroy(b);
  wgpuBufferRelease(b);
  b = nullptr;
}

}  // namespace

ModelRenderer::Impl::Impl(WGPUDevice d, WGPUTextureFormat format) : device(d), colour_format(format) {
  queue = wgpuDeviceGetQueue(device);
  // Indirect draws can start at a non-zero instance only with this feature, hence it decides
  // whether multi draw is supported.
  multi_draw = wgpuDeviceHasFeature(device, WGPUFeatureName_IndirectFirstInstance);
  bc = wgpuDeviceHasFeature(device, WGPUFeatureName_TextureCompressionBC);
  WGPULimits limits = WGPU_LIMITS_INIT;
  // If the query fails, storage_limit keeps its initial value.
  if (wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success)
    storage_limit = limits.maxStorageBufferBindingSize;
  model_layout =
      make_layout(device, "model",
                  {texture_layout_entry(0, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                   sampler_layout_entry(1, WGPUSamplerBindingType_Filtering),
                   storage_entry(2, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment, draw_record_bytes)});
  frame_layout = make_layout(device, "frame", frame_entries(uniform_entry(frame_uniform_bytes, false)));
  frame = make_uniform_buffer(device, frame_uniform_bytes);
  make_fallback();
  effects = create_effects_layout(device);
  // Needs model_layout and frame_layout, which path_pipelines tests before building. Compiling now
  // spares the first frame the wait.
  path_pipelines(0);
  // The depth uniform is dynamic, unlike the frame's.
  depth_layout = make_layout(device, "depth", frame_entries(uniform_entry(depth_frame_bytes, true)));
  depth_frame = make_uniform_buffer(device, depth_frame_buffer_bytes);
  make_depth_pipelines();
}

void ModelRenderer::Impl::make_fallback() {
  // One opaque black texel.
  const std::vector<uint8_t> black{0, 0, 0, 255};
  TextureUpload up =
      upload_texture_rgba8(device, {1, 1, &black, nullptr}, "rts-unbound", texture_format_rgba8);
  fallback = std::move(up.texture);
  // When the upload fails the view stays null, and ready then reports false.
  if (fallback.texture) fallback_view = wgpuTextureCreateView(fallback.texture, nullptr);
}

void ModelRenderer::Impl::make_model_pipelines(int path) const {
  const uint32_t samples = frame_sample_count();
  const bool hdr = hdr_frame();
  // The order fixes the group numbers the shader uses: model 0, frame 1 and, for path 1 only,
  // effects 2.
  std::vector<WGPUBindGroupLayout> groups{model_layout, frame_layout};
  if (path == 1) groups.push_back(effects);
  WGPUPipelineLayout layout = make_pipeline_layout(device, groups);
  WGPUShaderModule module = build_model_shader(device, model_path_body(path), path == 1);
  // If either is missing, the pipelines stay null and callers get null from model_pipeline.
  if (layout && module) {
    std::vector<std::function<WGPURenderPipeline()>> makes;
    for (int index = 0; index < model_pipeline_indices; ++index)
      for (int cull = 0; cull < 2; ++cull)
        makes.push_back([=, this] {
          // The description lives on this stack frame just long enough for the create call, which
          // reads the descriptor it points to. Position 0 of cull means back faces are culled.
          const ModelPipelineDescription d({module, layout, colour_format, samples, hdr, index, cull == 0});
          return wgpuDeviceCreateRenderPipeline(device, &d.descriptor);
        });
    // Results are expected in the order of makes, with cull varying fastest: index 3 with cull 1
    // is element 3 * 2 + 1 = 7. Changing the loops above means changing the formula below.
    const std::vector<WGPURenderPipeline> made = compile_pipelines(makes);
    for (int index = 0; index < model_pipeline_indices; ++index)
      for (int cull = 0; cull < 2; ++cull)
        pipelines[size_t(path)][size_t(cull)][size_t(index)] = made[size_t(index * 2 + cull)];
  }
  // Created pipelines keep what they need of the module and layout, so these references can go,
  // but not before compile_pipelines has returned.
  if (module) wgpuShaderModuleRelease(module);
  if (layout) wgpuPipelineLayoutRelease(layout);
}

const std::array<std::array<WGPURenderPipeline, model_pipeline_indices>, 2>&
ModelRenderer::Impl::path_pipelines(int path) const {
  if (!path_built[size_t(path)] && device && model_layout && frame_layout) {
    // Set before building, so a path that fails is not compiled again on every call. No lock is
    // taken, so the first use of a path must not happen on two threads at once.
    path_built[size_t(path)] = true;
    make_model_pipelines(path);
  }
  return pipelines[size_t(path)];
}

void ModelRenderer::Impl::make_depth_pipelines() {
  WGPUPipelineLayout layout = make_pipeline_layout(device, {model_layout, depth_layout});
  WGPUShaderModule module = build_depth_shader(device);
  if (layout && module) {
    std::vector<std::function<WGPURenderPipeline()>> makes;
    // One entry per slot in ascending order, so the results map straight back to slot numbers.
    for (int slot = 0; slot < depth_pipeline_slots; ++slot)
      makes.push_back([this, slot, module, layout] {
        const DepthPipelineDescription d(slot, module, layout);
        return wgpuDeviceCreateRenderPipeline(device, &d.descriptor);
      });
    const std::vector<WGPURenderPipeline> made = compile_pipelines(makes);
    for (int slot = 0; slot < depth_pipeline_slots; ++slot)
      depth_pipelines[size_t(slot)] = made[size_t(slot)];
  }
  if (module) wgpuShaderModuleRelease(module);
  if (layout) wgpuPipelineLayoutRelease(layout);
}

ModelRenderer::Impl::~Impl() {
  // Submitted work may still use what follows, and its callbacks must have run.
  retirement.drain(device);
  // Owners of GPU objects are emptied while the layouts, samplers and queue still exist.
  kept_models.clear();
  texture_overrides.clear();
  fallback_effects.reset();
  for (WGPUBindGroup g : {frame_group, depth_group})
    if (g) wgpuBindGroupRelease(g);
  release_buffer(frame);
  release_buffer(depth_frame);
  // These buffers grow on demand and may never have been created; release_buffer skips null ones.
  for (GrowingBuffer* b : {&instance_buffer, &id_buffer, &local_buffer, &indirect_buffer})
    release_buffer(b->buffer);
  for (WGPURenderPipeline& p : depth_pipelines)
    if (p) wgpuRenderPipelineRelease(p);
  if (depth_layout) wgpuBindGroupLayoutRelease(depth_layout);
  if (effects) wgpuBindGroupLayoutRelease(effects);
  if (fallback_view) wgpuTextureViewRelease(fallback_view);
  // No null test is needed, since sampler stores only handles that were created.
  for (auto& [kind, sampler] : samplers) wgpuSamplerRelease(sampler);
  for (auto& path : pipelines)
    for (auto& cull : path)
      for (WGPURenderPipeline p : cull)
        if (p) wgpuRenderPipelineRelease(p);
  if (frame_layout) wgpuBindGroupLayoutRelease(frame_layout);
  if (model_layout) wgpuBindGroupLayoutRelease(model_layout);
  if (queue) wgpuQueueRelease(queue);
}

bool ModelRenderer::Impl::ready() const {
  if (!device || !model_layout || !frame_layout || !frame || !fallback_view) return false;
  // The experimental path is built on first use; a failure there shows as nothing drawn with it.
  for (WGPURenderPipeline p : path_pipelines(0)[0])
    if (!p) return false;
  return true;
}

ModelRenderer::ModelRenderer() = default;

ModelRenderer::ModelRenderer(WGPUDevice device, WGPUTextureFormat colour_format) {
  // A null device leaves impl_ empty, the same state as a default-constructed renderer.
  if (device) impl_ = std::make_unique<Impl>(device, colour_format);
}

ModelRenderer::~ModelRenderer() = default;

void ModelRenderer::set_cull_back_faces(bool on) {
  if (impl_) impl_->cull_back = on;
}
// Reports true without a device, unlike the other switches, which report false.
bool ModelRenderer::cull_back_faces() const { return !impl_ || impl_->cull_back; }
void ModelRenderer::set_shading_path(int32_t path) {
  if (impl_) impl_->shading_path = path;
}
int32_t ModelRenderer::shading_path() const { return impl_ ? impl_->shading_path : 0; }
void ModelRenderer::set_merge_identical(bool on) {
  if (impl_) impl_->merge = on;
}
bool ModelRenderer::merge_identical() const { return impl_ && impl_->merge; }
void ModelRenderer::set_multi_draw(bool on) {
  if (impl_) impl_->multi_draw_setting = on;
}
bool ModelRenderer::multi_draw_active() const {
  // Both the setting and the device feature are needed, so turning the setting on does not
  // guarantee multi draw.
  return impl_ && impl_->multi_draw_setting && impl_->multi_draw;
}
void ModelRenderer::set_shadow_casting(bool on) {
  if (impl_) impl_->shadow_casting = on;
}
void ModelRenderer::set_effects_bind_group(WGPUBindGroup group) {
  // Borrowed: no reference is added here and the destructor releases none, so the caller must keep
  // the group alive while it is set.
  if (impl_) impl_->effects_group = group;
}
void ModelRenderer::set_task_pool(TaskPool* pool) {
  if (impl_) impl_->pool = pool;
}

bool ModelRenderer::is_ready() const { return impl_ && impl_->ready(); }

bool ModelRenderer::multi_draw_supported() const { return impl_ && impl_->multi_draw; }
bool ModelRenderer::bc_textures() const { return impl_ && impl_->bc; }
WGPUDevice ModelRenderer::device() const { return impl_ ? impl_->device : nullptr; }
WGPUBindGroupLayout ModelRenderer::model_group_layout() const {
  return impl_ ? impl_->model_layout : nullptr;
}
WGPUBindGroupLayout ModelRenderer::frame_group_layout() const {
  return impl_ ? impl_->frame_layout : nullptr;
}
WGPUBindGroupLayout ModelRenderer::depth_group_layout() const {
  return impl_ ? impl_->depth_layout : nullptr;
}
WGPUBindGroupLayout ModelRenderer::effects_layout() const { return impl_ ? impl_->effects : nullptr; }
WGPUBuffer ModelRenderer::frame_buffer() const { return impl_ ? impl_->frame : nullptr; }
WGPUBuffer ModelRenderer::depth_frame_buffer() const { return impl_ ? impl_->depth_frame : nullptr; }
WGPUTextureView ModelRenderer::fallback_view() const { return impl_ ? impl_->fallback_view : nullptr; }

WGPURenderPipeline ModelRenderer::model_pipeline(int path, bool cull_back, int index) const {
  // Range checks belong here, because path_pipelines indexes its arrays unchecked. An invalid
  // request gives null rather than a pipeline.
  if (!impl_ || path < 0 || path >= shading_paths || index < 0 || index >= model_pipeline_indices)
    return nullptr;
  // Culling is position 0, matching the order in make_model_pipelines; a first request for a path
  // compiles it and can take noticeably longer.
  return impl_->path_pipelines(path)[cull_back ? 0 : 1][size_t(index)];
}

WGPURenderPipeline ModelRenderer::depth_pipeline(int slot) const {
  if (!impl_ || slot < 0 || slot >= depth_pipeline_slots) return nullptr;
  return impl_->depth_pipelines[size_t(slot)];
}

WGPUSampler ModelRenderer::Impl::sampler(int filter_kind) const {
  // Models may be created on several tasks at once, so both the lookup and the insertion happen
  // under the lock and a kind is created once.
  std::lock_guard lock(mutex);
  auto found = samplers.find(filter_kind);
  if (found != samplers.end()) return found->second;
  WGPUSamplerDescriptor desc = sampler_descriptor(filter_kind);
  // Anisotropy is settled when a kind is first created; later calls return the stored sampler
  // whatever sampler_anisotropy would then give.
  desc.maxAnisotropy = sampler_anisotropy(desc.maxAnisotropy);
  WGPUSampler made = wgpuDeviceCreateSampler(device, &desc);
  // A failed creation is not stored, so the next call tries again.
  if (made) samplers.emplace(filter_kind, made);
  return made;
}

WGPUSampler ModelRenderer::sampler_for_filter(int filter_kind) const {
  // The sampler belongs to the renderer and is shared by everyone asking for that kind, so callers
  // must not release it.
  return impl_ ? impl_->sampler(filter_kind) : nullptr;
}

}  // namespace tarvelo::renderer
