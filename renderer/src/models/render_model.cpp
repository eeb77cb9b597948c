/*
 * Keeps the running totals of geometry memory, releases the GPU handles that geometry, textures
 * and models own, and answers questions about a loaded model. GpuGeometry::count adds a buffer
 * pair to the totals and the destructor subtracts the same amount, so `bytes` and `trains` must be
 * set before count and stay unchanged afterwards. Bind groups are made on first request and stay
 * cached in the model until it is destroyed. The accessors work on an empty RenderModel too,
 * giving zeros, empty lists or null.
 */
#include "tarvelo/renderer/models/render_model.h"

#include "device/gpu_buffers.h"

#include <atomic>

namespace tarvelo::renderer {

namespace {

std::atomic<uint64_t> g_geometry_bytes{0};
std::atomic<uint64_t> g_trains_geometry_bytes{0};

void release_buffer(WGPUBuffer& buffer) {
  if (buffer) wgpuBufferRelease(buffer);
  buffer = nullptr;
}

// The accessors below return references, so an empty model needs objects that outlive the call; a
// temporary would dangle.
const std::vector<float> no_levels;
const std::vector<formats::ShapeDescriptor::LightSource> no_lights;
const std::vector<RenderModel::MaterialInfo> no_materials;
const std::vector<std::string> no_folders;

}  // namespace

uint64_t gpu_geometry_bytes() { return g_geometry_bytes.load(); }
uint64_t gpu_trains_geometry_bytes() { return g_trains_geometry_bytes.load(); }

void GpuGeometry::count() {
  // A repeated call must not add the bytes twice, since the destructor subtracts them once.
  if (counted_) return;
  counted_ = true;
  g_geometry_bytes.fetch_add(bytes);
  if (trains) g_trains_geometry_bytes.fetch_add(bytes);
}

GpuGeometry::~GpuGeometry() {
  // Geometry dropped before count, such as after a failed buffer creation, never entered the
  // totals and must not reduce them.
  if (counted_) {
    g_geometry_bytes.fetch_sub(bytes);
    if (trains) g_trains_geometry_bytes.fetch_sub(bytes);
  }
  release_buffer(index_buffer);
  release_buffer(vertex_buffer);
}

GpuTexture::~GpuTexture() {
  if (view) wgpuTextureViewRelease(view);
  view = nullptr;
}

RenderModel::Impl::~Impl() {
  for (auto& [key, group] : bind_groups)
    if (group) wgpuBindGroupRelease(group);
  release_buffer(self_lit_draws);
  release_buffer(draws);
}

WGPUBindGroup RenderModel::Impl::bind_group_for(WGPUDevice device, WGPUBindGroupLayout layout,
                                                WGPUSampler sampler, WGPUTextureView view, int32_t filter,
                                                bool self_lit) {
  // Layout and sampler are not part of the key: a later call with the same view, filter and
  // self_lit gets the first group, whatever layout or sampler it passes.
  const BindGroupKey key{view, filter, self_lit};
  if (auto found = bind_groups.find(key); found != bind_groups.end()) return found->second;
  WGPUBuffer buffer = self_lit ? self_lit_draws : draws;
  if (!device || !buffer || !view || !sampler || !layout) return nullptr;
  WGPUBindGroupEntry entries[3] = {WGPU_BIND_GROUP_ENTRY_INIT, WGPU_BIND_GROUP_ENTRY_INIT,
                                   buffer_entry(2, buffer, wgpuBufferGetSize(buffer))};
  entries[0].binding = 0;
  entries[0].textureView = view;
  entries[1].binding = 1;
  entries[1].sampler = sampler;
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.layout = layout;
  desc.entryCount = 3;
  desc.entries = entries;
  WGPUBindGroup group = wgpuDeviceCreateBindGroup(device, &desc);
  // The cache owns the group and the caller merely borrows it, so callers must not release it. A
  // failed creation is not stored, and the next call tries again.
  if (group) bind_groups.emplace(key, group);
  return group;
}

std::array<float, 10> RenderModel::bounds() const { return impl_ ? impl_->bounds : std::array<float, 10>{}; }

std::pair<uint32_t, uint32_t> RenderModel::animation_info() const {
  if (!impl_ || !impl_->animation || impl_->animation->animations.empty()) return {0, 0};
  const formats::ShapeAnimation& first = impl_->animation->animations.front();
  return {first.frame_count, first.frame_rate};
}

const std::vector<float>& RenderModel::distance_levels() const {
  return impl_ ? impl_->distance_levels : no_levels;
}

const std::vector<formats::ShapeDescriptor::LightSource>& RenderModel::lights() const {
  return impl_ ? impl_->lights : no_lights;
}

const std::vector<RenderModel::MaterialInfo>& RenderModel::primitives() const {
  return impl_ ? impl_->materials : no_materials;
}

core::VirtualPath RenderModel::name() const { return impl_ ? impl_->path : core::VirtualPath{}; }

std::vector<std::string> RenderModel::watched_files() const {
  return impl_ ? impl_->watched_files : std::vector<std::string>{};
}

int32_t RenderModel::variant_flags() const { return impl_ ? impl_->variant_flags : 0; }
bool RenderModel::variant_option() const { return impl_ && impl_->variant_option; }

const std::vector<std::string>& RenderModel::texture_folders() const {
  return impl_ ? impl_->texture_folders : no_folders;
}

std::shared_ptr<const formats::ShapeModel> RenderModel::shape() const {
  return impl_ ? impl_->animation : nullptr;
}

glm::mat4 shape_matrix(const formats::ShapeMatrix& matrix) {
  const float* t = matrix.transform;
  // glm takes columns, so each three floats fill one column and t[9] to t[11] become the
  // translation.
  return glm::mat4(t[0], t[1], t[2], 0.0f, t[3], t[4], t[5], 0.0f, t[6], t[7], t[8], 0.0f, t[9], t[10], t[11],
                   1.0f);
}

glm::mat4 node_model_matrix(const formats::ShapeModel& shape, int32_t node) {
  glm::mat4 matrix(1.0f);
  const size_t count = shape.matrices.size();
  // Climbs from the node to its root, putting each parent on the left: with hierarchy {-1, 0, 1},
  // node 2 gives M0 * M1 * M2. The step limit ends the walk when the hierarchy contains a loop,
  // and a negative or out-of-range node gives the identity.
  for (size_t steps = 0; node >= 0 && size_t(node) < count && steps < count; ++steps) {
    matrix = shape_matrix(shape.matrices[size_t(node)]) * matrix;
    // A matrix without a hierarchy entry is treated as a root.
    node = size_t(node) < shape.hierarchy.size() ? shape.hierarchy[size_t(node)] : -1;
  }
  return matrix;
}

}  // namespace tarvelo::renderer
