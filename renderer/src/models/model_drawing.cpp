// Recording the prepared frame: the camera's main pass with the scene's two callbacks, and the
// shadow-caster draws of one depth pass.

#include "model_renderer_impl.h"

#include "tarvelo/renderer/models/frustum.h"

#include <webgpu/wgpu.h>

namespace tarvelo::renderer {

namespace {

// Consecutive entries with one pipeline, model and bind group, issued together.
class DrawRun {
 public:
  // The counter is held by reference and must outlive the run. A null indirect buffer selects
  // separate draw calls.
  DrawRun(WGPURenderPassEncoder pass, WGPUBuffer indirect, uint64_t command_base, uint64_t& issued)
      : pass_(pass), indirect_(indirect), command_base_(command_base), issued_(issued) {}

  // Indices added between two flushes must be consecutive, because a multi-draw reads count_
  // commands in a row starting at first_. Skipped entries do not break this, as BoundState::bind
  // flushes on the pipeline change that leads to them.
  void add(uint64_t index, const RenderModel::Primitive& primitive, uint32_t instances, uint32_t first) {
    if (count_ == 0) first_ = index;
    draws_.push_back({primitive.index_count, instances, primitive.first_index, 0, first});
    ++count_;
  }

  void flush() {
    if (count_ == 0) return;
    // A single draw gains nothing from the indirect path and is issued directly. With command_base
    // 100 and entries 4 to 6 collected, the multi-draw starts at command 104 and reads three
    // commands, counted as one issued call.
    if (indirect_ && count_ > 1) {
      wgpuRenderPassEncoderMultiDrawIndexedIndirect(
          pass_, indirect_, (command_base_ + first_) * sizeof(IndirectCommand), uint32_t(count_));
      ++issued_;
    } else {
      for (const IndirectCommand& c : draws_) {
        wgpuRenderPassEncoderDrawIndexed(pass_, c.index_count, c.instance_count, c.first_index, 0,
                                         c.first_instance);
        ++issued_;
      }
    }
    draws_.clear();
    count_ = 0;
  }

 private:
  WGPURenderPassEncoder pass_;
  WGPUBuffer indirect_;
  uint64_t command_base_;
  uint64_t& issued_;
  uint64_t first_ = 0;
  uint64_t count_ = 0;
  std::vector<IndirectCommand> draws_;
};

// What the pass has bound, so that only changes are recorded.
struct BoundState {
  int pipeline = -1;
  // Remembered separately, so that further entries with the same missing pipeline are skipped
  // without another lookup or flush.
  bool pipeline_missing = false;
  RenderModel::Impl* model = nullptr;
  WGPUBindGroup group = nullptr;

  // Needed after foreign code has recorded into the pass, when the remembered bindings may no
  // longer hold.
  void forget() { *this = BoundState{}; }

  // Binds what the draw needs; false when its pipeline is missing and it is to be skipped.
  bool bind(WGPURenderPassEncoder pass, DrawRun& run, int index, WGPURenderPipeline draw_pipeline,
            RenderModel::Impl* draw_model, WGPUBindGroup draw_group) {
    if (index != this->pipeline) {
      run.flush();
      this->pipeline = index;
      pipeline_missing = !draw_pipeline;
      if (draw_pipeline) wgpuRenderPassEncoderSetPipeline(pass, draw_pipeline);
    }
    if (pipeline_missing) return false;
    if (draw_model != model) {
      // Each change flushes first, since the collected draws still depend on the old bindings.
      run.flush();
      model = draw_model;
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, model->geometry->vertex_buffer, 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetIndexBuffer(pass, model->geometry->index_buffer, WGPUIndexFormat_Uint32, 0,
                                          WGPU_WHOLE_SIZE);
    }
    if (draw_group != group) {
      run.flush();
      group = draw_group;
      wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
    }
    return true;
  }
};

}  // namespace

void ModelRenderer::draw(WGPURenderPassEncoder pass, const std::function<void()>& after_opaque,
                         const std::function<void()>& late) {
  if (impl_) {
    impl_->draw(pass, after_opaque, late);
    return;
  }
  // The callbacks belong to the scene's pass and run even when there is no renderer behind this
  // object.
  if (after_opaque) after_opaque();
  if (late) late();
}

void ModelRenderer::draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index,
                               const glm::mat4& view_projection, DepthPassKind kind, int32_t excluded_owner) {
  if (impl_) impl_->draw_depth(pass, pass_index, view_projection, kind, excluded_owner);
}

WGPUBindGroup ModelRenderer::Impl::effects_for_frame() {
  if (effects_group) return effects_group;
  if (!fallback_effects_tried) {
    // Set before the construction, so that a constructor that throws is not tried again; later
    // calls then return null and the effects path draws no models.
    fallback_effects_tried = true;
    fallback_effects = std::make_unique<SceneEffects>(device);
  }
  return fallback_effects ? fallback_effects->bind_group() : nullptr;
}

// Walks the prepared list in order and runs the two callbacks at the places its entries ask for.
// Both callbacks run once per call at most, after_opaque before late, including when nothing is
// drawn or drawing throws.
void ModelRenderer::Impl::draw(WGPURenderPassEncoder pass, const std::function<void()>& after_opaque,
                               const std::function<void()>& late) {
  bool after_done = false, late_done = false;
  auto run_after = [&] {
    if (after_done) return;
    // The flag is set before the call, so a callback that throws is not run again by the handler
    // at the end.
    after_done = true;
    if (after_opaque) after_opaque();
  };
  auto run_late = [&] {
    run_after();
    if (late_done) return;
    late_done = true;
    if (late) late();
  };
  try {
    if (ready()) {
      commands_issued = 0;
      prepare();
      const PreparedFrame& f = prepared_frame;
      const int path = shading_path == 1 ? 1 : 0;
      WGPUBindGroup effects_group_now = nullptr;
      // The effects group is fetched only for path 1; if it is null, the models are skipped but
      // the callbacks still run.
      if (drawn && !f.draw_list.empty() && (path == 0 || (effects_group_now = effects_for_frame()))) {
        auto bind_frame = [&] {
          wgpuRenderPassEncoderSetBindGroup(pass, 1, frame_group, 0, nullptr);
          if (path == 1) wgpuRenderPassEncoderSetBindGroup(pass, 2, effects_group_now, 0, nullptr);
        };
        bind_frame();
        DrawRun run(pass, use_multi_draw() ? indirect_buffer.buffer : nullptr, 0, commands_issued);
        BoundState bound;
        const auto& pipelines_now = this->path_pipelines(path)[cull_back ? 0 : 1];
        for (size_t i = 0; i < f.draw_list.size(); ++i) {
          const DrawListEntry& e = f.draw_list[i];
          if ((e.after_opaque && !after_done) || (e.late && !late_done)) {
            // Draws collected so far must be recorded before the callback records its own.
            run.flush();
            if (e.late)
              run_late();
            else
              run_after();
            // The callback may have bound its own groups and pipeline, so the frame groups are set
            // again and the rest is forgotten, to be bound anew by the next entry.
            bind_frame();
            bound.forget();
          }
          const int index = pipeline_index(e.alpha_test, e.blended, e.depth_write);
          if (bound.bind(pass, run, index, pipelines_now[size_t(index)], e.model, e.bind_group))
            run.add(i, *e.primitive, e.instance_count, e.first_instance);
        }
        run.flush();
      }
    }
  } catch (...) {
    run_late();
    throw;
  }
  run_late();
}

// Culls the shadow groups against this pass's own view, uploads the surviving ids and records one
// draw for each group and round. The depth pre-pass of the camera leaves out shadow-only groups
// and handles portal instances separately.
void ModelRenderer::Impl::draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index,
                                     const glm::mat4& pass_view, DepthPassKind kind, int32_t excluded_owner) {
  if (!ready() || pass_index >= uint32_t(depth_passes)) return;
  prepare();
  PreparedFrame& f = prepared_frame;
  if (!drawn || f.shadow_groups.empty() || !depth_group) return;

  const bool camera = kind != DepthPassKind::shadow_map;
  const GpuDepthFrame record = pack_depth_frame(pass_view, &lighting, eye, camera);
  const uint64_t frame_offset = depth_frame_offset(pass_index);
  // Queue writes take effect before the command buffer that is submitted later, so passes sharing
  // one region would all see the last write. Each pass therefore has its own region in the frame,
  // id and command buffers.
  wgpuQueueWriteBuffer(queue, depth_frame, frame_offset, &record, sizeof record);

  const FrustumPlanes planes = frustum_planes(pass_view);
  // Ids of the main pass come first, followed by one block for each depth pass. With 100 camera
  // ids and 30 shadow ids, pass 2 starts at 160.
  const uint64_t start = uint64_t(pass_index) * f.shadow_id_count + f.camera_ids.size();
  std::vector<glm::uvec2> ids;
  std::vector<DepthDraw>& draws = f.depth_draws[pass_index];
  draws.clear();
  for (uint32_t g = 0; g < f.shadow_groups.size(); ++g) {
    const ShadowGroup& group = f.shadow_groups[g];
    if (camera && group.shadow_only) continue;
    // The camera's first round takes instances with portal 0 and the second takes the others,
    // because those need the portal pipelines. An instance falls into one round only, so the
    // second round adds no ids beyond the group's count.
    for (int round = 0; round < (camera ? 2 : 1); ++round) {
      const size_t before = ids.size();
      for (uint32_t k = group.first; k < group.first + group.count; ++k) {
        const uint32_t instance = f.shadow_instances[k];
        const int32_t portal = f.portals[instance];
        if (camera ? (round == 0) != (portal == 0) : portal > 8) continue;
        // Zero means that no owner is excluded, so instances whose owner is 0 cannot be left out
        // this way.
        if (excluded_owner != 0 && f.owners[instance] == excluded_owner) continue;
        const glm::vec4& sphere = f.spheres[instance];
        if (!sphere_in_frustum(planes, glm::vec3(sphere), sphere.w)) continue;
        ids.push_back({instance, group.primitive->draw_slot});
      }
      if (ids.size() > before)
        draws.push_back({g, uint32_t(start + before), uint32_t(ids.size() - before), camera && round == 1});
    }
  }
  if (draws.empty()) return;
  wgpuQueueWriteBuffer(queue, id_buffer.buffer, start * sizeof(glm::uvec2), ids.data(),
                       ids.size() * sizeof(glm::uvec2));

  const bool multi = use_multi_draw();
  // Two commands are reserved for each group, one for each round, after the main pass's commands.
  const uint64_t command_base = f.commands.size() + uint64_t(pass_index) * f.shadow_groups.size() * 2;
  if (multi) {
    std::vector<IndirectCommand> commands;
    commands.reserve(draws.size());
    for (const DepthDraw& d : draws) {
      const RenderModel::Primitive& p = *f.shadow_groups[d.group].primitive;
      commands.push_back({p.index_count, d.count, p.first_index, 0, d.first});
    }
    wgpuQueueWriteBuffer(queue, indirect_buffer.buffer, command_base * sizeof(IndirectCommand),
                         commands.data(), commands.size() * sizeof(IndirectCommand));
  }

  const uint32_t dynamic_offset = uint32_t(frame_offset);
  wgpuRenderPassEncoderSetBindGroup(pass, 1, depth_group, 1, &dynamic_offset);
  uint64_t issued = 0;
  DrawRun run(pass, multi ? indirect_buffer.buffer : nullptr, command_base, issued);
  BoundState bound;
  for (size_t i = 0; i < draws.size(); ++i) {
    const DepthDraw& d = draws[i];
    const ShadowGroup& group = f.shadow_groups[d.group];
    // Shadow maps use slots 0 and 1. Camera slots run from 2 to 9: an opaque group outside portals
    // with culling gives 7 - 1 - 4 = 2, and a cut-out portal group without culling gives 7 + 2 =
    // 9. The order must match the one in which depth_pipelines is filled.
    const int slot = camera ? 7 - (group.cutout ? 0 : 1) - (d.portal_round ? 0 : 4) + (cull_back ? 0 : 2)
                            : (group.cutout ? 1 : 0);
    if (bound.bind(pass, run, slot, depth_pipelines[size_t(slot)], group.model, group.bind_group))
      run.add(i, *group.primitive, d.count, d.first);
  }
  run.flush();
}

}  // namespace tarvelo::renderer
