// What a render model knows without the GPU: its materials, bounds and levels.

#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <limits>

namespace tarvelo::renderer {

// Makes one info per prim state at the same index, which lets a draw's prim_state index the result
// directly. Indices that point outside the shape's tables leave the field at its default.
std::vector<RenderModel::MaterialInfo> model_material_infos(const StreamedModelAsset& asset) {
  const formats::ShapeModel& shape = asset.shape;
  std::vector<RenderModel::MaterialInfo> infos(shape.prim_states.size());
  for (size_t i = 0; i < infos.size(); ++i) {
    const formats::ShapePrimState& state = shape.prim_states[i];
    RenderModel::MaterialInfo& info = infos[i];
    info.state = uint32_t(i);
    // The file name as the shape spells it; overrides match it without regard to case.
    if (state.texture_count > 0 && state.first_texture < shape.textures.size() &&
        shape.textures[state.first_texture].image < shape.images.size()) {
      const std::string& image = shape.images[shape.textures[state.first_texture].image];
      // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
      // kept.
      info.image = image.substr(image.find_last_of("/\\") + 1);
    }
    if (state.shader < shape.shader_names.size()) info.shader = shape.shader_names[state.shader];
    if (state.vtx_state >= 0 && size_t(state.vtx_state) < shape.vtx_states.size())
      info.light_material = shape.vtx_states[size_t(state.vtx_state)].light_material;
    // The asset's list may be shorter than the states; the rest take their current light material
    // as the previous one.
    info.previous_light_material =
        i < asset.previous_light_materials.size() ? asset.previous_light_materials[i] : info.light_material;
  }
  // Counts draws of all levels together, not just the nearest.
  for (const formats::ShapeDraw& draw : shape.draws)
    if (draw.prim_state < infos.size()) ++infos[draw.prim_state].primitive_count;
  return infos;
}

// Returns the centre, the radius, then the low and high corners, in model space. Vertices are
// placed by their node matrices, and only those that a draw reaches count.
std::array<float, 10> shape_bounds(const formats::ShapeModel& shape) {
  glm::vec3 low{std::numeric_limits<float>::max()};
  glm::vec3 high{std::numeric_limits<float>::lowest()};
  bool seen = false;
  const size_t index_total = shape.indices.size();
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.prim_state >= shape.prim_states.size()) continue;
    // Clamping the start first keeps the subtraction from wrapping: of 100 indices, a draw from 90
    // with count 20 ends at 100, and one from 120 covers nothing.
    const size_t first = std::min<size_t>(draw.first_index, index_total);
    const size_t end = first + std::min<size_t>(draw.index_count, index_total - first);
    const glm::mat4 local = node_model_matrix(shape, draw.matrix);
    for (size_t i = first; i < end; ++i) {
      const uint32_t v = shape.indices[i];
      if (v >= shape.vertices.size()) continue;
      const formats::ShapeVec3& at = shape.vertices[v].position;
      const glm::vec3 placed(local * glm::vec4(at.x, at.y, at.z, 1.0f));
      low = glm::min(low, placed);
      high = glm::max(high, placed);
      seen = true;
    }
  }
  // Without a usable vertex, low and high still hold the extreme start values, so zeros are
  // returned instead.
  if (!seen) return {};
  const glm::vec3 centre = (low + high) * 0.5f;
  // The radius is half the box diagonal: corners (0, 0, 0) and (2, 4, 4) give centre (1, 2, 2) and
  // radius 3.
  return {centre.x, centre.y, centre.z, glm::distance(centre, high), low.x, low.y, low.z,
          high.x,   high.y,   high.z};
}

// Needs no renderer or device, and sets no geometry, textures or level lists, so the result serves
// for queries and not for drawing.
RenderModel create_cpu_render_model(const StreamedModelAsset& asset) {
  const formats::ShapeModel& shape = asset.shape;
  if (!asset.error.empty() || !shape.error.empty() || shape.vertices.empty() || shape.indices.empty() ||
      shape.draws.empty())
    return {};
  auto impl = std::make_shared<RenderModel::Impl>();
  impl->path = asset.path;
  impl->lights = asset.light_sources;
  impl->watched_files = asset.watched_files();
  impl->materials = model_material_infos(asset);
  impl->bounds = shape_bounds(shape);
  impl->distance_levels = shape.lod_distances;
  return RenderModel(std::move(impl));
}

}  // namespace tarvelo::renderer
