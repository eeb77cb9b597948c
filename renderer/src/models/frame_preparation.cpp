// Once a frame: the draw list, the shadow-caster groups and the GPU instances, the buffers they
// go into and the Frame uniform.

#include "device/gpu_buffers.h"
#include "model_renderer_impl.h"

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/device/task_pool.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tarvelo::renderer {

namespace {

constexpr uint64_t instances_per_chunk = 1024;
// Capacities are counted in records, not bytes; grow() multiplies by the stride.
constexpr uint64_t first_storage_capacity = 256;
constexpr uint64_t first_command_capacity = 1024;
constexpr uint64_t shadow_command_slots = 2 * depth_passes;  // two rounds a pass

// Fills slots begin to end - 1 of arrays that must already have their full size. Calls with
// separate ranges touch separate elements, so chunks can run on several workers without a lock.
void write_instances(const std::vector<ModelInstance>& instances, const LightRings& rings,
                     uint64_t locals_limit, size_t begin, size_t end, PreparedFrame& f) {
  for (size_t i = begin; i < end; ++i) {
    const ModelInstance& instance = instances[i];
    const std::array<float, 10>& b = instance.model->bounds;
    const glm::mat4& t = instance.transform;
    const glm::vec3 centre(t * glm::vec4(b[0], b[1], b[2], 1.0f));
    // The longest transformed axis scales the radius, so the sphere still encloses the model under
    // uneven scaling: axis lengths 1, 2 and 1 turn a radius of 3 into 6.
    const float scale =
        std::max({glm::length(glm::vec3(t[0])), glm::length(glm::vec3(t[1])), glm::length(glm::vec3(t[2]))});
    const float radius = b[3] * scale;
    // Locals beyond what the device could hold leave the instance in its rest pose.
    int32_t locals = -1;
    if (instance.locals_first >= 0) {
      // The instance's whole block of matrices must fit: a first index of 90 with 20 nodes ends at
      // 110, so a limit of 100 leaves locals at -1. The sum is made in 64 bits and cannot wrap.
      const uint64_t nodes = instance.model->animation ? instance.model->animation->matrices.size() : 0;
      if (uint64_t(instance.locals_first) + nodes <= locals_limit) locals = int32_t(instance.locals_first);
    }
    f.gpu_instances[i] =
        pack_instance(t, locals, rings.ring_index(centre, radius), instance.decal, instance.portal);
    f.spheres[i] = glm::vec4(centre, radius);
    f.owners[i] = instance.owner;
    f.portals[i] = instance.portal;
  }
}

// True when the buffer was made anew.
bool grow(WGPUDevice device, GrowingBuffer& b, uint64_t count, uint64_t start, uint64_t most, uint64_t stride,
          WGPUBufferUsage usage) {
  // Grows by doubling, so a slowly rising count does not remake the buffer each frame. With
  // capacity 256 and count 700 it doubles to 1024, or stops at 900 if that is the most allowed.
  // Old contents are not copied, so the caller must write the data again. A failed creation leaves
  // capacity 0, and the next call tries afresh.
  if (b.buffer && b.capacity >= count) return false;
  uint64_t capacity = b.capacity ? b.capacity : start;
  while (capacity < count) capacity *= 2;
  capacity = std::max(std::min(capacity, most), count);
  if (b.buffer) wgpuBufferRelease(b.buffer);
  b.buffer = create_filled_buffer(device, usage, capacity * stride);
  b.capacity = b.buffer ? capacity : 0;
  return true;
}

template <class T>
void write(WGPUQueue queue, WGPUBuffer buffer, uint64_t offset, const std::vector<T>& records) {
  if (!records.empty())
    wgpuQueueWriteBuffer(queue, buffer, offset, records.data(), records.size() * sizeof(T));
}

}  // namespace

void ModelRenderer::prepare() {
  if (impl_) impl_->prepare();
}

const PreparedFrame* ModelRenderer::prepared_frame() const {
  return impl_ ? &impl_->prepared_frame : nullptr;
}

// Picks the bind group for an instance whose textures or lighting may differ from the model's. If
// no override matches and the part is not self-lit, or if the new group cannot be made, the
// primitive's own group is returned.
WGPUBindGroup ModelRenderer::Impl::candidate_bind_group(const ModelInstance& instance,
                                                        const RenderModel::Primitive& p) {
  RenderModel::Impl& model = *instance.model;
  WGPUTextureView view = nullptr;
  if (p.image >= 0) {
    // The range is clamped to the submitted overrides, as part_listed does for its lists.
    const size_t end =
        std::min<size_t>(size_t(instance.texture_overrides_first) + instance.texture_overrides_count,
                         texture_overrides.size());
    for (size_t k = instance.texture_overrides_first; k < end; ++k) {
      const TextureOverride& o = texture_overrides[k];
      // The first override for this image that has a usable view wins; entries without a texture
      // or view are passed over, so a later one can still apply.
      if (o.image != p.image || !o.texture || !o.texture->view) continue;
      view = o.texture->view;
      // The model keeps a reference to the override texture alongside the bind groups made from
      // its view. The search stops the list from growing when the same texture comes up again.
      auto& kept = model.kept_override_textures;
      if (std::find(kept.begin(), kept.end(), o.texture) == kept.end()) kept.push_back(o.texture);
      break;
    }
  }
  const bool self_lit = instance.self_lit_count != 0 &&
                        part_listed(self_lit_parts, instance.self_lit_first, instance.self_lit_count, p.node);
  if (!view && !self_lit) return p.bind_group;
  if (!view) view = p.view;
  // The self-lit draw records are built once per model, at first need, and cover all its
  // primitives because the shader's draw slot indexes the whole array. If the buffer cannot be
  // created, nothing is stored and a later call tries again.
  if (self_lit && !model.self_lit_draws && model.draw_count > 0) {
    std::vector<GpuDraw> draws(model.draw_count);
    for (const RenderModel::Primitive& q : model.primitives)
      draws[q.draw_slot] =
          pack_draw(q.local, -16, int32_t(q.material.lighting_kind), int32_t(q.node), q.material.lod_bias);
    WGPUBuffer buffer = create_filled_buffer(device, WGPUBufferUsage_Storage, draws.size() * sizeof(GpuDraw),
                                             "self-lit draws");
    if (buffer) {
      wgpuQueueWriteBuffer(queue, buffer, 0, draws.data(), draws.size() * sizeof(GpuDraw));
      model.self_lit_draws = buffer;
    }
  }
  const int32_t filter = p.material.filter_kind;
  WGPUBindGroup group = model.bind_group_for(device, model_layout, sampler(filter), view, filter, self_lit);
  return group ? group : p.bind_group;
}

// Lowers each total to what one storage binding can hold; a limit of 0 means no limit is known and
// changes nothing. The totals are references, so a caller detects a cut by comparing before and
// after. The message is printed once only, not every frame.
void ModelRenderer::Impl::fit_to_device(uint64_t& instance_total, uint64_t& ids, uint64_t& local_total) {
  if (storage_limit == 0) return;
  const uint64_t most_instances = storage_limit / sizeof(GpuInstance);
  const uint64_t most_ids = storage_limit / sizeof(glm::uvec2);
  const uint64_t most_locals = storage_limit / sizeof(GpuLocal);
  if (instance_total <= most_instances && ids <= most_ids && local_total <= most_locals) return;
  if (!storage_limit_reported) {
    std::printf(
        "model renderer: a frame of %llu instances, %llu instance ids and %llu node matrices needs more than "
        "the device's storage buffer limit of %llu bytes; what does not fit is not drawn\n",
        static_cast<unsigned long long>(instance_total), static_cast<unsigned long long>(ids),
        static_cast<unsigned long long>(local_total), static_cast<unsigned long long>(storage_limit));
    std::fflush(stdout);
    storage_limit_reported = true;
  }
  instance_total = std::min(instance_total, most_instances);
  ids = std::min(ids, most_ids);
  local_total = std::min(local_total, most_locals);
}

void ModelRenderer::Impl::prepare() {
  // Repeated calls do nothing until the flag is cleared elsewhere, so several users of the
  // prepared frame can ask for it without doing the work twice.
  if (prepared) return;
  prepared = true;
  drawn = false;
  PreparedFrame& f = prepared_frame;
  // The old results are cleared before the readiness check, so an early return leaves an empty
  // draw list and not last frame's entries.
  f.candidates.clear();
  f.draw_list.clear();
  f.camera_ids.clear();
  f.commands.clear();
  f.shadow_groups.clear();
  f.shadow_instances.clear();
  f.shadow_id_count = 0;
  f.instance_chunks = 0;
  for (std::vector<DepthDraw>& draws : f.depth_draws) draws.clear();
  instance_count = instances.size();
  if (!ready()) return;

  // What a storage binding of the device cannot hold is cut before anything refers to it.
  uint64_t instance_total = instances.size(), id_estimate = 0, local_total = locals.size();
  // The number of ids is not known until grouping is done, so 0 is passed here and ids get their
  // own check further down.
  fit_to_device(instance_total, id_estimate, local_total);
  if (instance_total < instances.size()) instances.resize(instance_total);
  instance_count = instances.size();

  // This holds references to the submission lists. They must not be resized between here and
  // pool->wait(), since the workers read them.
  const FrameSubmissions submissions{instances, self_lit_parts, hidden_parts, texture_overrides, eye};
  const int path = shading_path == 1 ? 1 : 0;
  const bool shadows = path == 1 && shadow_casting;
  const size_t n = instances.size();
  // The arrays get their final size before any task starts; a resize during the work could move
  // the elements the workers write to.
  f.gpu_instances.resize(n);
  f.spheres.resize(n);
  f.owners.resize(n);
  f.portals.resize(n);

  // The shadow groups and the GPU instances need nothing of the candidates: with a pool they are
  // made on the workers while this thread builds the draw list. Below one chunk of instances the
  // work is shorter than waking a sleeping worker, so it stays on this thread.
  const LightRings& rings = lighting.rings;
  const bool worth_workers = pool && n > instances_per_chunk;
  std::vector<Task> tasks;
  if (shadows && worth_workers)
    tasks.push_back(
        [&] { shadow_builder.build(submissions, f.shadow_groups, f.shadow_instances, f.shadow_id_count); });
  else if (shadows)
    shadow_builder.build(submissions, f.shadow_groups, f.shadow_instances, f.shadow_id_count);
  if (worth_workers) {
    // With 2500 instances the chunks are 0 to 1023, 1024 to 2047 and 2048 to 2499, and
    // instance_chunks ends at 3.
    for (size_t begin = 0; begin < n; begin += instances_per_chunk) {
      const size_t end = std::min<size_t>(begin + instances_per_chunk, n);
      // The chunk bounds are captured by value because the loop variables are gone by the time a
      // worker runs the task; the frame and rings outlive the wait.
      tasks.push_back([this, &rings, local_total, begin, end, &f] {
        write_instances(instances, rings, local_total, begin, end, f);
      });
      ++f.instance_chunks;
    }
  }
  // Remembered before the tasks are moved away, because the vector can no longer tell whether
  // there is anything to wait for.
  const bool on_workers = !tasks.empty();
  if (on_workers) pool->run(std::move(tasks));

  // This stays on the calling thread: choosing a bind group can create GPU objects and change the
  // model's caches.
  draw_list_builder.build_candidates(
      path, submissions,
      [this](const ModelInstance& instance, const RenderModel::Primitive& p) {
        return candidate_bind_group(instance, p);
      },
      f.candidates);
  draw_list_builder.group(f.candidates, merge, f.draw_list, f.camera_ids);
  // Zero chunks means no worker took the instances, so they are written here in one range.
  if (f.instance_chunks == 0) write_instances(instances, rings, local_total, 0, n, f);
  // The shadow id count and groups are read just below, so the wait has to come first.
  if (on_workers) pool->wait();

  // Instance ids beyond the device's limit: shadows go first, then the last camera entries.
  uint64_t ids = uint64_t(f.shadow_id_count) * depth_passes + f.camera_ids.size();
  uint64_t fitted_ids = ids, unused_instances = 0, unused_locals = 0;
  fit_to_device(unused_instances, fitted_ids, unused_locals);
  // If dropping the shadows is enough, the camera's entries stay whole. Otherwise entries are
  // popped from the back, which works because first_instance rises through the list. An entry
  // reaching over the limit goes entirely: with 1000 ids allowed, one starting at 990 with 20
  // instances ends at 1010 and is removed.
  if (fitted_ids < ids) {
    f.shadow_groups.clear();
    f.shadow_instances.clear();
    f.shadow_id_count = 0;
    if (f.camera_ids.size() > fitted_ids) {
      while (!f.draw_list.empty() &&
             uint64_t(f.draw_list.back().first_instance) + f.draw_list.back().instance_count > fitted_ids)
        f.draw_list.pop_back();
      f.camera_ids.resize(fitted_ids);
    }
  }

  if (multi_draw)
    for (const DrawListEntry& e : f.draw_list)
      f.commands.push_back(
          {e.primitive->index_count, e.instance_count, e.primitive->first_index, 0, e.first_instance});

  const uint64_t id_count =
      std::max<uint64_t>(uint64_t(f.shadow_id_count) * depth_passes + f.camera_ids.size(), 1);
  // Room is reserved for the shadow commands behind the camera's, although only the camera's are
  // filled in here.
  const uint64_t command_count = f.commands.size() + uint64_t(f.shadow_groups.size()) * shadow_command_slots;
  if (!ensure_buffers(n, id_count, std::max<uint64_t>(local_total, 1), command_count) || !frame_group) return;
  drawn = true;
  write_frame();
  // Matrices past the limit are cut so that the upload fits the buffer; write_instances was given
  // the same limit and has already set instances that need them to -1.
  if (local_total < locals.size()) locals.resize(local_total);
  write(queue, local_buffer.buffer, 0, locals);
}

// Makes the buffers large enough and rebuilds the bind groups when a storage buffer was replaced,
// since a group stays tied to the buffers it was created with. Returns false when the camera's
// frame cannot be drawn.
bool ModelRenderer::Impl::ensure_buffers(uint64_t instance_total, uint64_t ids, uint64_t local_total,
                                         uint64_t commands) {
  const uint64_t unlimited = std::numeric_limits<uint64_t>::max();
  auto most = [&](uint64_t stride) { return storage_limit ? storage_limit / stride : unlimited; };
  bool remade = false;
  remade |= grow(device, instance_buffer, instance_total, first_storage_capacity, most(sizeof(GpuInstance)),
                 sizeof(GpuInstance), WGPUBufferUsage_Storage);
  remade |= grow(device, id_buffer, ids, first_storage_capacity, most(sizeof(glm::uvec2)), sizeof(glm::uvec2),
                 WGPUBufferUsage_Storage);
  remade |= grow(device, local_buffer, local_total, first_storage_capacity, most(sizeof(GpuLocal)),
                 sizeof(GpuLocal), WGPUBufferUsage_Storage);
  // The indirect buffer is in no bind group, so remaking it does not count as a change; if it
  // cannot be made, write_frame skips the commands.
  if (multi_draw)
    grow(device, indirect_buffer, commands, first_command_capacity, unlimited, sizeof(IndirectCommand),
         WGPUBufferUsage_Indirect);
  if (!instance_buffer.buffer || !id_buffer.buffer || !local_buffer.buffer) return false;
  if (!remade && frame_group) return true;

  // Each handle is set to null as it is released, so a failed rebuild cannot leave a released
  // group in use.
  for (WGPUBindGroup* g : {&frame_group, &depth_group})
    if (*g) wgpuBindGroupRelease(std::exchange(*g, nullptr));
  // The entries bind the full capacity and not this frame's count, so the groups stay valid while
  // the counts change without growth.
  const WGPUBindGroupEntry storage[3] = {
      buffer_entry(1, instance_buffer.buffer, instance_buffer.capacity * sizeof(GpuInstance)),
      buffer_entry(2, id_buffer.buffer, id_buffer.capacity * sizeof(glm::uvec2)),
      buffer_entry(3, local_buffer.buffer, local_buffer.capacity * sizeof(GpuLocal))};
  auto make_group = [&](WGPUBindGroupLayout layout, WGPUBuffer uniform, uint64_t window) -> WGPUBindGroup {
    if (!layout || !uniform) return nullptr;
    const WGPUBindGroupEntry entries[4] = {buffer_entry(0, uniform, window), storage[0], storage[1],
                                           storage[2]};
    WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    desc.layout = layout;
    desc.entryCount = 4;
    desc.entries = entries;
    return wgpuDeviceCreateBindGroup(device, &desc);
  };
  frame_group = make_group(frame_layout, frame, frame_uniform_bytes);
  depth_group = make_group(depth_layout, depth_frame, sizeof(GpuDepthFrame));
  // Only the camera's group decides success; the depth group may be null, for instance when its
  // layout or uniform does not exist.
  return frame_group != nullptr;
}

// Runs after ensure_buffers has succeeded, so the arrays fit. Camera ids start at offset 0,
// matching the first_instance values in the draw list.
void ModelRenderer::Impl::write_frame() {
  const PreparedFrame& f = prepared_frame;
  const GpuFrame uniform = pack_frame({view_projection, eye, &lighting}, shading_switches());
  wgpuQueueWriteBuffer(queue, frame, 0, &uniform, sizeof uniform);
  write(queue, instance_buffer.buffer, 0, f.gpu_instances);
  write(queue, id_buffer.buffer, 0, f.camera_ids);
  if (indirect_buffer.buffer) write(queue, indirect_buffer.buffer, 0, f.commands);
}

}  // namespace tarvelo::renderer
