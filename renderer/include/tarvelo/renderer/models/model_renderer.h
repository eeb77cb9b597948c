#pragma once
// The model renderer, which draws every shape of the simulator: its pipelines and layouts, the
// frame's instance submission, preparation and drawing, the shared shape textures, and the
// retirement of GPU objects that submitted frames may still use.

#include "tarvelo/renderer/effects/frame_lighting.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/models/render_model.h"

#include <tarvelo/core/virtual_path.h>

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core
namespace tarvelo::formats {
struct AceDecodeResult;
struct AceImage;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {

inline constexpr int shading_paths = 2;  // 0 RTS, 1 experimental

class TaskPool;
struct PreparedFrame;
struct ResolvedTexture;

class ModelRenderer {
 public:
  // Without an implementation: does nothing and answers neutral values.
  ModelRenderer();
  // Reads the process-wide sample count and HDR switch. Never throws for GPU failures: objects
  // that cannot be made stay null and is_ready tells.
  ModelRenderer(WGPUDevice device, WGPUTextureFormat colour_format);
  // Waits for the submitted work and its work-done callbacks, then releases everything.
  ~ModelRenderer();
  ModelRenderer(const ModelRenderer&) = delete;
  ModelRenderer& operator=(const ModelRenderer&) = delete;

  // The device, both group layouts, the Frame buffer, the fallback view and the 16 cull-back model
  // pipelines exist.
  bool is_ready() const;
  bool multi_draw_supported() const;  // the device offers indirect draws with a first instance
  bool bc_textures() const;

  WGPUDevice device() const;
  WGPUBindGroupLayout model_group_layout() const;
  WGPUBindGroupLayout frame_group_layout() const;
  WGPUBindGroupLayout depth_group_layout() const;
  WGPUBindGroupLayout effects_layout() const;
  WGPUBuffer frame_buffer() const;
  WGPUBuffer depth_frame_buffer() const;
  WGPUTextureView fallback_view() const;
  // Null for a path, index or slot out of range and for a pipeline that could not be made.
  WGPURenderPipeline model_pipeline(int path, bool cull_back, int index) const;
  WGPURenderPipeline depth_pipeline(int slot) const;
  // The sampler of a texture filter kind, made on first use; safe from model-creation tasks.
  WGPUSampler sampler_for_filter(int filter_kind) const;

  // Settings.
  void set_cull_back_faces(bool on);
  bool cull_back_faces() const;
  void set_shading_path(int32_t path);
  int32_t shading_path() const;
  void set_merge_identical(bool on);
  bool merge_identical() const;
  void set_multi_draw(bool on);
  bool multi_draw_active() const;  // the setting and the device's support
  void set_shadow_casting(bool on);
  void set_effects_bind_group(WGPUBindGroup group);
  void set_task_pool(TaskPool* pool);

  // Submission, between begin_frame and prepare. Empty models are ignored.
  void begin_frame(const FrameView& view);
  void submit(const RenderModel& model, const glm::mat4& placement);
  void submit_animated(const RenderModel& model, const glm::mat4& placement, float frame);
  void submit_posed(const RenderModel& model, const glm::mat4& placement,
                    std::span<const PartOverride> overrides);
  // late == 1: drawn after the scene's late callback.
  void submit_with_parts(const RenderModel& model, const glm::mat4& placement,
                         std::span<const PartOverride> overrides, std::span<const TextureOverride> textures,
                         int32_t late);
  void submit_parts(const RenderModel& model, const glm::mat4& placement,
                    std::span<const PartOverride> overrides);
  void submit_marked(const RenderModel& model, const glm::mat4& placement);  // shadow only
  // The three setters change the last instance submitted; nothing without one.
  void set_last_instance_object(int32_t owner);
  void set_portal(int32_t portal);
  void set_object_flags(uint32_t flags, bool decal);

  // Once a frame; later calls of the frame return at once.
  void prepare();
  // Records the camera's main pass; calls each callback exactly once, after-opaque first.
  void draw(WGPURenderPassEncoder pass, const std::function<void()>& after_opaque,
            const std::function<void()>& late);
  // Records one depth pass (0 to 13); safe on workers once prepare has run, one pass per task.
  void draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index, const glm::mat4& view_projection,
                  DepthPassKind kind, int32_t excluded_owner);
  // What the last prepare made; null without an implementation.
  const PreparedFrame* prepared_frame() const;

  struct MemoryStatistics {
    uint64_t textures = 0;
    uint64_t texture_bytes = 0;
    uint64_t trains_texture_bytes = 0;
    uint64_t geometry_bytes = 0;
    uint64_t trains_geometry_bytes = 0;
    uint64_t retired_waiting = 0;
    uint64_t completed_frame = 0;
    uint64_t instances = 0;
    uint64_t candidates = 0;
    uint64_t draw_entries = 0;
    uint64_t commands_issued = 0;
    bool operator==(const MemoryStatistics&) const = default;
  };
  MemoryStatistics memory_statistics() const;
  // Three summary lines, then one line for each of the `max_models` models with the most calls.
  std::string statistics_text(uint64_t max_models) const;

  // Shape textures, one GPU texture per file while anything holds it.
  std::shared_ptr<GpuTexture> shared_texture(const core::Vfs& vfs, const core::VirtualPath& path);
  std::shared_ptr<GpuTexture> cache_texture(const core::VirtualPath& path,
                                            const formats::AceDecodeResult& decoded);
  // Uploads the image again and makes it the cache's entry for the path, even over a live one.
  std::shared_ptr<GpuTexture> cache_texture(const core::VirtualPath& path, const formats::AceImage& image);
  // A model image's texture status (0 uploaded, 1 fallback, 2 failed) and its texture. Safe on tasks.
  int32_t resolve_model_texture(const ResolvedTexture& texture, std::shared_ptr<GpuTexture>& out) const;

  // Retirement: freed once the frames that may use them are done and nobody else holds them.
  void retire(RenderModel&& model);
  void retire(std::shared_ptr<GpuTexture>&& texture);
  void replace_retiring(RenderModel& target, RenderModel&& model);
  void track_submission(WGPUQueue queue);
  uint64_t poll_device();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Null on failure, with one of the texture lines printed. Safe on model-creation tasks.
std::shared_ptr<GpuTexture> upload_shape_texture(const ModelRenderer& renderer, const core::VirtualPath& path,
                                                 const formats::AceImage& image);

}  // namespace tarvelo::renderer
