/*
 * Turns a streamed asset into a model ready to draw. create_render_model copies the descriptive
 * data, uploads vertices and indices, resolves the textures through the renderer and finally lets
 * build_model_draws work on the filled Impl, so geometry, textures and the night flags have to be
 * in place before that call. An unready renderer, an asset with an error or without draws, a
 * failed geometry upload or an empty set of levels gives an empty RenderModel.
 */
#include "device/gpu_buffers.h"

#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <algorithm>
#include <cstring>

namespace tarvelo::renderer {

namespace {

// The byte layout of the vertex buffer: position at 0, normal at 12, uv at 24 and the colours at
// 32 and 36. Vertex attributes that read the buffer must use these offsets and a stride of 40.
struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint32_t colour1;
  uint32_t colour2;
};
static_assert(sizeof(GpuVertex) == 40);

std::shared_ptr<GpuGeometry> upload_geometry(WGPUDevice device, const formats::ShapeModel& shape,
                                             bool trains) {
  std::vector<GpuVertex> vertices(shape.vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const formats::ShapeVertex& v = shape.vertices[i];
    vertices[i] = {{v.position.x, v.position.y, v.position.z},
                   {v.normal.x, v.normal.y, v.normal.z},
                   {v.uv.u, v.uv.v},
                   v.colour1,
                   v.colour2};
  }
  const uint64_t vertex_bytes = vertices.size() * sizeof(GpuVertex);
  // Queue writes need sizes in multiples of four; 32-bit indices and 40-byte vertices both meet
  // that.
  const uint64_t index_bytes = shape.indices.size() * sizeof(uint32_t) / 4 * 4;
  auto geometry = std::make_shared<GpuGeometry>();
  geometry->vertex_buffer =
      create_filled_buffer(device, WGPUBufferUsage_Vertex, vertex_bytes, "model vertices");
  geometry->index_buffer = create_filled_buffer(device, WGPUBufferUsage_Index, index_bytes, "model indices");
  // Dropping `geometry` here releases whichever buffer was created, and the totals stay as they
  // were because count has not run.
  if (!geometry->vertex_buffer || !geometry->index_buffer) return nullptr;
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  wgpuQueueWriteBuffer(queue, geometry->vertex_buffer, 0, vertices.data(), vertex_bytes);
  wgpuQueueWriteBuffer(queue, geometry->index_buffer, 0, shape.indices.data(), index_bytes);
  wgpuQueueRelease(queue);
  // Size and train mark come before count, which reads both.
  geometry->bytes = vertex_bytes + index_bytes;
  geometry->trains = trains;
  geometry->count();
  return geometry;
}

// Compares case-sensitively, so "night" does not match "NIGHT".
bool holds(const std::vector<std::string>& folders, std::string_view name) {
  return std::find(folders.begin(), folders.end(), name) != folders.end();
}

}  // namespace

RenderModel create_render_model(const ModelRenderer& renderer, const StreamedModelAsset& asset) {
  const formats::ShapeModel& shape = asset.shape;
  if (!renderer.is_ready() || !asset.error.empty() || !shape.error.empty() || shape.vertices.empty() ||
      shape.indices.empty() || shape.draws.empty())
    return {};

  auto impl = std::make_shared<RenderModel::Impl>();
  impl->path = asset.path;
  impl->variant_flags = asset.alternative_texture;
  impl->variant_folders = asset.variant_folders;
  impl->variant_option = asset.has_fullbright;
  impl->texture_folders = asset.night_folders;
  impl->lights = asset.light_sources;
  impl->watched_files = asset.watched_files();
  impl->materials = model_material_infos(asset);

  // Keeps just what node matrices and animation need; the vertices and indices are not copied
  // along with the model.
  auto animation = std::make_shared<formats::ShapeModel>();
  animation->matrices = shape.matrices;
  animation->hierarchy = shape.hierarchy;
  animation->animations = shape.animations;
  impl->animation = std::move(animation);

  impl->geometry = upload_geometry(renderer.device(), shape, impl->path.key.starts_with("trains/"));
  if (!impl->geometry) return {};

  const size_t images = shape.images.size();
  impl->textures.assign(images, nullptr);
  // Each image starts on the fallback status, and images beyond the asset's texture list keep it.
  // Both arrays use the shape's image index.
  impl->texture_status.assign(images, int32_t(texture_status_fallback));
  for (size_t i = 0; i < std::min(images, asset.textures.size()); ++i)
    impl->texture_status[i] = renderer.resolve_model_texture(asset.textures[i], impl->textures[i]);

  // Needs both the flag bit and the folder; either alone leaves the model without night variants.
  impl->night = (impl->variant_flags & 0x100) != 0 && holds(impl->variant_folders, "NIGHT");
  impl->fullbright_day = holds(impl->texture_folders, "fullbright-day");

  build_model_draws(renderer, *impl, shape);
  // The geometry is already counted by now; destroying `impl` takes its bytes off the totals
  // again.
  if (impl->level_lists.empty()) return {};
  return RenderModel(std::move(impl));
}

}  // namespace tarvelo::renderer
