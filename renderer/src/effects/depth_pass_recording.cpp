// The depth passes of a frame, recorded into the frame's encoder or on the worker pool with one
// encoder a task, and the compute work that follows the camera's depth pre-pass.

#include "tarvelo/renderer/effects/scene_effects.h"

#include "device/timed_pass.h"
#include "effects_compute.h"
#include "scene_effects_impl.h"

#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/task_pool.h"

#include <algorithm>
#include <chrono>

namespace tarvelo::renderer {

void SceneEffects::Impl::record_depth_pass(WGPUCommandEncoder encoder, WGPUTextureView view,
                                           const glm::mat4& matrix, unsigned index,
                                           const DepthCallback& callback, uint8_t timer_kind) const {
  if (!view) return;
  const bool camera_pass = index == camera_depth_pass;
  // The camera's depth is reversed.
  WGPURenderPassEncoder pass = begin_depth_pass(encoder, view, camera_pass ? 0.0f : 1.0f, timer_kind);
  if (callback)
    callback(pass, index, matrix, camera_pass ? DepthPassKind::camera_depth : DepthPassKind::shadow);
  end_pass(pass);
}

bool SceneEffects::Impl::recorded_depth_pre_pass() const {
  return block.flags.y != 0 && gtao_group && blur_group;
}

void SceneEffects::Impl::record_last_pass(WGPUCommandEncoder encoder, const DepthCallback& callback) const {
  if (recorded_depth_pre_pass()) {
    record_depth_pass(encoder, depth_target.view, camera.projection * camera.view, camera_depth_pass,
                      callback, pass_kind::depth_pre_pass);
    record_occlusion(*this, encoder);
  }
  if (block.flags.x != 0 && assign_group) record_cluster_assignment(*this, encoder);
}

namespace {

// The passes of one slot; the same for both ways of recording.
struct SlotPlan {
  enum What { cascade, focus, lamp, last } what;
  uint32_t n = 0;
};

// The frame's passes in the serial order, each with the slot its command buffer takes.
std::vector<std::pair<uint32_t, SlotPlan>> slot_plans(const SceneEffects::Impl& s) {
  const uint32_t c = s.cascades;
  std::vector<std::pair<uint32_t, SlotPlan>> plans;
  for (uint32_t f = 0; f < c; ++f)
    if (s.drawn[f]) plans.push_back({f, {SlotPlan::cascade, f}});
  if (s.focus_on) plans.push_back({c, {SlotPlan::focus}});
  for (uint32_t j = 0; j < s.lamp_shadows; ++j) plans.push_back({c + 1 + j, {SlotPlan::lamp, j}});
  plans.push_back({c + 9, {SlotPlan::last}});
  return plans;
}

void record_plan(const SceneEffects::Impl& s, WGPUCommandEncoder encoder, const SlotPlan& plan,
                 const DepthCallback& callback) {
  switch (plan.what) {
    case SlotPlan::cascade:
      s.record_depth_pass(encoder, s.sun_map.layer(plan.n), s.pass_matrices[plan.n], plan.n, callback,
                          pass_kind::sun_shadows);
      break;
    case SlotPlan::focus:
      s.record_depth_pass(encoder, s.sun_map.layer(s.focus_layer), s.pass_matrices[s.focus_layer], focus_pass,
                          callback, pass_kind::cab_shadow_map);
      break;
    case SlotPlan::lamp:
      s.record_depth_pass(encoder, s.lamp_map.layer(plan.n), s.lamp_matrices[plan.n],
                          first_lamp_pass + plan.n, callback, pass_kind::lamp_shadows);
      break;
    case SlotPlan::last:
      s.record_last_pass(encoder, callback);
      break;
  }
}

}  // namespace

void SceneEffects::record_serial(WGPUCommandEncoder encoder, const DepthCallback& callback) {
  if (!impl_ || !impl_->effects_run || !encoder) return;
  for (const auto& [slot, plan] : slot_plans(*impl_)) record_plan(*impl_, encoder, plan, callback);
}

void SceneEffects::record_parallel(WGPUDevice device, TaskPool& pool, const DepthCallback& callback) {
  if (!impl_) return;
  Impl& s = *impl_;
  for (WGPUCommandBuffer b : s.slots)
    if (b) wgpuCommandBufferRelease(b);
  s.slots.clear();
  if (!s.effects_run) {
    s.slot_ms.clear();
    return;
  }
  const uint32_t c = s.cascades;
  s.slots.assign(c + 10, nullptr);
  s.slot_ms.resize(c + 10, 0.0f);

  // The last slot's work, the camera's pre-pass among it, is queued ahead of the shadow passes.
  std::vector<std::pair<uint32_t, SlotPlan>> plans = slot_plans(s);
  std::rotate(plans.begin(), plans.end() - 1, plans.end());

  // wgpu-native lets threads share a device and its queue; a command encoder and its passes belong
  // to the one thread recording them (its headers add only that error scopes are per thread). So
  // each task makes, finishes and releases its own encoder, only reads the views, pipelines and bind
  // groups, and writes only its own slot; the vectors were sized above.
  std::vector<Task> tasks;
  for (const auto& entry : plans)
    tasks.push_back([&s, device, slot = entry.first, plan = entry.second, callback] {
      const auto start = std::chrono::steady_clock::now();
      WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
      if (!encoder) return;
      record_plan(s, encoder, plan, callback);
      s.slots[slot] = wgpuCommandEncoderFinish(encoder, nullptr);
      wgpuCommandEncoderRelease(encoder);
      s.slot_ms[slot] =
          std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
  pool.run(std::move(tasks));
}

std::vector<WGPUCommandBuffer> SceneEffects::take_command_buffers(TaskPool& pool) {
  pool.wait();
  std::vector<WGPUCommandBuffer> buffers;
  if (!impl_) return buffers;
  impl_->last_slots.assign(impl_->slots.size(), false);
  for (size_t i = 0; i < impl_->slots.size(); ++i)
    if (impl_->slots[i]) {
      buffers.push_back(impl_->slots[i]);
      impl_->last_slots[i] = true;
    }
  impl_->slots.clear();
  return buffers;
}

}  // namespace tarvelo::renderer
