#pragma once
// The model renderer's state, shared by the files that build, fill, prepare and draw it.

#include "device/retirement_queue.h"
#include "draw_list_builder.h"

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/effects/frame_lighting.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/models/model_pipelines.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/prepared_frame.h"
#include "tarvelo/renderer/models/texture_resolution.h"

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvelo::renderer {

class TaskPool;

// A buffer of fixed-size records that grows by doubling and never shrinks.
struct GrowingBuffer {
  WGPUBuffer buffer = nullptr;
  uint64_t capacity = 0;  // records
};

struct ModelRenderer::Impl {
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  WGPUTextureFormat colour_format = WGPUTextureFormat_Undefined;
  bool multi_draw = false;
  bool bc = false;
  // The software rasterizer's anisotropic filter can spin for minutes on a face seen edge-on.
  WGPUBindGroupLayout model_layout = nullptr;
  WGPUBindGroupLayout frame_layout = nullptr;
  WGPUBindGroupLayout depth_layout = nullptr;
  WGPUBindGroupLayout effects = nullptr;
  WGPUBuffer frame = nullptr;
  WGPUBuffer depth_frame = nullptr;
  OwnedTexture fallback;
  WGPUTextureView fallback_view = nullptr;
  // [path][cull back ? 0 : 1][index]
  // The experimental path's pipelines are built when first asked for: its shader is the costly
  // one to compile, and most runs never draw with it.
  mutable std::array<std::array<std::array<WGPURenderPipeline, model_pipeline_indices>, 2>, shading_paths>
      pipelines{};
  mutable std::array<bool, shading_paths> path_built{};
  std::array<WGPURenderPipeline, depth_pipeline_slots> depth_pipelines{};
  // The sampler and shared texture caches; model-creation tasks take it too.
  mutable std::mutex mutex;
  mutable std::map<int, WGPUSampler> samplers;
  std::unordered_map<std::string, std::weak_ptr<GpuTexture>, PathKeyHash> texture_cache;

  // Settings, written and read on the main thread.
  bool cull_back = true;
  int32_t shading_path = 0;
  bool merge = true;
  bool multi_draw_setting = true;
  bool shadow_casting = true;
  WGPUBindGroup effects_group = nullptr;
  TaskPool* pool = nullptr;
  std::unique_ptr<SceneEffects> fallback_effects;
  bool fallback_effects_tried = false;

  // The frame's submissions, emptied by begin_frame.
  glm::mat4 view_projection{1.0f};
  glm::vec3 eye{0.0f};
  FrameLighting lighting;
  std::vector<ModelInstance> instances;
  std::vector<std::shared_ptr<RenderModel::Impl>> kept_models;
  std::vector<GpuLocal> locals;
  std::vector<TextureOverride> texture_overrides;
  std::vector<uint32_t> self_lit_parts;
  std::vector<uint32_t> hidden_parts;

  // Preparation and its results.
  bool prepared = false;
  bool drawn = false;
  PreparedFrame prepared_frame;
  DrawListBuilder draw_list_builder;
  ShadowGroupBuilder shadow_builder;
  uint64_t instance_count = 0;  // of the last prepared frame
  uint64_t commands_issued = 0;
  GrowingBuffer instance_buffer;
  GrowingBuffer id_buffer;
  GrowingBuffer local_buffer;
  GrowingBuffer indirect_buffer;
  WGPUBindGroup frame_group = nullptr;
  WGPUBindGroup depth_group = nullptr;
  uint64_t storage_limit = 0;  // bytes one storage binding may span
  bool storage_limit_reported = false;

  RetirementQueue retirement;

  Impl(WGPUDevice d, WGPUTextureFormat format);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool ready() const;
  WGPUSampler sampler(int filter_kind) const;
  bool use_multi_draw() const { return multi_draw_setting && multi_draw && indirect_buffer.buffer; }

  // Construction.
  void make_fallback();
  void make_model_pipelines(int path) const;
  // The pipelines of a shading path, built on first use; null entries when building failed.
  const std::array<std::array<WGPURenderPipeline, model_pipeline_indices>, 2>& path_pipelines(int path) const;
  void make_depth_pipelines();

  // Submission.
  void keep(const std::shared_ptr<RenderModel::Impl>& model);
  void append_instance(const RenderModel& model, const glm::mat4& placement);
  void append_pose(const RenderModel::Impl& model, const std::vector<glm::mat4>& node_matrices);
  void submit_parts(const RenderModel& model, const glm::mat4& placement,
                    std::span<const PartOverride> overrides);
  bool submit_posed(const RenderModel& model, const glm::mat4& placement,
                    std::span<const PartOverride> overrides);

  // Preparation.
  void prepare();
  WGPUBindGroup candidate_bind_group(const ModelInstance& instance, const RenderModel::Primitive& primitive);
  void fit_to_device(uint64_t& instances, uint64_t& ids, uint64_t& locals);
  bool ensure_buffers(uint64_t instances, uint64_t ids, uint64_t locals, uint64_t commands);
  void write_frame();

  // Drawing.
  void draw(WGPURenderPassEncoder pass, const std::function<void()>& after_opaque,
            const std::function<void()>& late);
  void draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index, const glm::mat4& view_projection,
                  DepthPassKind kind, int32_t excluded_owner);
  WGPUBindGroup effects_for_frame();

  // Textures.
  std::shared_ptr<GpuTexture> cached_texture(const std::string& key) const;
  std::shared_ptr<GpuTexture> store_texture(const std::string& key, std::shared_ptr<GpuTexture> texture,
                                            bool keep_existing);
};

}  // namespace tarvelo::renderer
