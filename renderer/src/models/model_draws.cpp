// The primitives of a new render model: their Draw records, default bind groups, level lists
// and the model's bounds.

#include "device/gpu_buffers.h"

#include "tarvelo/renderer/models/model_gpu_records.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/render_model.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace tarvelo::renderer {

namespace {

constexpr int32_t light_material_fullbright = -8;
constexpr int32_t light_material_self_lit = -16;

// The view of the primitive's texture, or null when its upload failed and it is not drawn.
WGPUTextureView primitive_view(const ModelRenderer& renderer, const RenderModel::Impl& impl,
                               const formats::ShapeModel& shape, const formats::ShapePrimState& state,
                               int32_t& image) {
  // Stays -1 when the primitive has no usable texture entry; the fallback view is then used and
  // the primitive is still drawn. Null is returned only for an image whose upload did not yield a
  // view.
  image = -1;
  if (state.texture_count > 0 && state.first_texture < shape.textures.size()) {
    const uint32_t index = shape.textures[state.first_texture].image;
    if (index < shape.images.size() && index < impl.texture_status.size()) {
      image = int32_t(index);
      switch (impl.texture_status[index]) {
        case texture_status_uploaded:
          return impl.textures[index] ? impl.textures[index]->view : nullptr;
        case texture_status_fallback:
          return renderer.fallback_view();
        default:
          return nullptr;
      }
    }
  }
  return renderer.fallback_view();
}

}  // namespace

// Fills the model in dependent steps: primitives first, then their draw records, then the bind
// groups, and the level lists last. Later steps refer to primitives by index, so the order
// matters.
void build_model_draws(const ModelRenderer& renderer, RenderModel::Impl& impl,
                       const formats::ShapeModel& shape) {
  impl.shader_mask = shape_shader_mask(shape);
  impl.distance_levels = shape.lod_distances;
  impl.primitives.clear();
  impl.level_lists.clear();

  const size_t index_total = shape.indices.size();
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.prim_state >= shape.prim_states.size()) continue;
    const formats::ShapePrimState& state = shape.prim_states[draw.prim_state];
    RenderModel::Primitive p;
    // A range beyond the index list is cut to it here, so that no draw reads past the buffer.
    p.first_index = uint32_t(std::min<size_t>(draw.first_index, index_total));
    // With 100 indices, a draw starting at 90 with 30 indices keeps 10, and one starting at 120
    // becomes an empty range at 100. Cutting the start first keeps the subtraction from wrapping.
    p.index_count = uint32_t(std::min<size_t>(draw.index_count, index_total - p.first_index));
    p.prim_state = draw.prim_state;
    p.node = uint32_t(draw.matrix);
    p.level = draw.distance_level;
    p.material = primitive_material(shape, state);
    p.local = node_model_matrix(shape, draw.matrix);

    glm::vec3 sum(0.0f);
    uint64_t seen = 0;
    for (uint32_t i = p.first_index; i < p.first_index + p.index_count; ++i) {
      const uint32_t v = shape.indices[i];
      // An index past the vertex list is left out of the average, so it cannot cause a read
      // outside the list.
      if (v >= shape.vertices.size()) continue;
      const formats::ShapeVec3& at = shape.vertices[v].position;
      const glm::vec3 placed(p.local * glm::vec4(at.x, at.y, at.z, 1.0f));
      sum += placed;
      ++seen;
    }
    // The centre is the mean over indices in the rest pose, so a vertex shared by several
    // triangles counts several times. Without a usable vertex the default centre stays, which also
    // avoids dividing by zero.
    if (seen) p.centre = sum / float(seen);
    p.view = primitive_view(renderer, impl, shape, state, p.image);
    if (!p.view) continue;  // its texture failed
    impl.primitives.push_back(p);
  }

  impl.bounds = shape_bounds(shape);

  std::vector<GpuDraw> draws(impl.primitives.size());
  for (size_t i = 0; i < draws.size(); ++i) {
    const RenderModel::Primitive& p = impl.primitives[i];
    int32_t material = p.material.light_material;
    // At night every material becomes self-lit, except that a fullbright one keeps its value when
    // fullbright_day is set.
    if (impl.night && !(impl.fullbright_day && material == light_material_fullbright))
      material = light_material_self_lit;
    draws[i] =
        pack_draw(p.local, material, int32_t(p.material.lighting_kind), int32_t(p.node), p.material.lod_bias);
  }
  impl.draw_count = uint32_t(draws.size());
  if (!draws.empty()) {
    const uint64_t bytes = draws.size() * sizeof(GpuDraw);
    impl.draws = create_filled_buffer(renderer.device(), WGPUBufferUsage_Storage, bytes, "model draws");
    if (impl.draws) {
      WGPUQueue queue = wgpuDeviceGetQueue(renderer.device());
      wgpuQueueWriteBuffer(queue, impl.draws, 0, draws.data(), bytes);
      // wgpuDeviceGetQueue hands out a reference of its own, which has to be released here.
      wgpuQueueRelease(queue);
    }
  }

  for (size_t i = 0; i < impl.primitives.size(); ++i) {
    RenderModel::Primitive& p = impl.primitives[i];
    // The slot is fixed before the erase below. If primitive 1 of three is removed, the last one
    // moves to index 1 but keeps slot 2, where its record lies in the GPU buffer.
    p.draw_slot = uint32_t(i);
    p.bind_group = impl.bind_group_for(renderer.device(), renderer.model_group_layout(),
                                       renderer.sampler_for_filter(p.material.filter_kind), p.view,
                                       p.material.filter_kind, false);
  }
  // Primitives without a bind group cannot be drawn and are dropped before the level lists store
  // any indices.
  std::erase_if(impl.primitives, [](const RenderModel::Primitive& p) { return !p.bind_group; });

  for (uint32_t i = 0; i < impl.primitives.size(); ++i) {
    const uint32_t level = impl.primitives[i].level;
    // Levels may have gaps: primitives at levels 0 and 2 give three lists, with the one for level
    // 1 empty.
    if (impl.level_lists.size() <= level) impl.level_lists.resize(size_t(level) + 1);
    impl.level_lists[level].push_back(i);
  }
}

}  // namespace tarvelo::renderer
