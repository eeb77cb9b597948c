#pragma once
// The GPU form of one shape: geometry, shared textures, one Draw record and bind group per
// primitive, the primitive lists of each distance level, bounds and what the inspector and the
// animation code read. Made once from a loaded asset; only the bind groups and the self-lit Draw
// array grow afterwards, on the main thread.

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/models/shape_material.h"

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/shapes/shape_descriptor.h>
#include <tarvelo/formats/shapes/shape_model.h>

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

class ModelRenderer;
struct StreamedModelAsset;

// A model's vertex and index buffers; counted in the process-wide geometry totals while it lives.
struct GpuGeometry {
  WGPUBuffer vertex_buffer = nullptr;
  WGPUBuffer index_buffer = nullptr;
  uint64_t bytes = 0;   // vertices × 40 + index bytes
  bool trains = false;  // the model's path key starts with "trains/"

  GpuGeometry() = default;
  GpuGeometry(const GpuGeometry&) = delete;
  GpuGeometry& operator=(const GpuGeometry&) = delete;
  ~GpuGeometry();
  // Adds the bytes to the totals; the destructor takes them off again.
  void count();

 private:
  bool counted_ = false;
};

uint64_t gpu_geometry_bytes();
uint64_t gpu_trains_geometry_bytes();

// One texture file on the GPU, shared by every model that shows it.
struct GpuTexture {
  TextureUpload upload;
  WGPUTextureView view = nullptr;
  uint64_t bytes = 0;
  bool trains = false;  // the texture's path starts with "trains/"

  GpuTexture() = default;
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;
  ~GpuTexture();
};

inline constexpr uint32_t texture_status_uploaded = 0;
inline constexpr uint32_t texture_status_fallback = 1;
inline constexpr uint32_t texture_status_failed = 2;

class RenderModel {
 public:
  struct MaterialInfo {
    uint32_t state = 0;
    std::string image;  // file name of the state's first texture
    std::string shader;
    int32_t light_material = -5;
    int32_t previous_light_material = -5;  // before the shape's material overrides
    uint32_t primitive_count = 0;          // of all levels
  };

  struct Primitive {
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    uint32_t prim_state = 0;
    uint32_t node = 0;
    uint32_t level = 0;
    ShapeMaterial material;
    WGPUBindGroup bind_group = nullptr;  // the default one, owned by the model's map
    WGPUTextureView view = nullptr;
    glm::mat4 local{1.0f};
    glm::vec3 centre{0.0f};
    int32_t image = -1;
    uint32_t draw_slot = 0;
  };

  struct BindGroupKey {
    WGPUTextureView view = nullptr;
    int32_t filter = 0;
    bool self_lit = false;
    bool operator<(const BindGroupKey& other) const {
      return std::tie(view, filter, self_lit) < std::tie(other.view, other.filter, other.self_lit);
    }
  };

  struct Impl {
    std::map<BindGroupKey, WGPUBindGroup> bind_groups;
    std::vector<std::shared_ptr<GpuTexture>> kept_override_textures;
    WGPUBuffer self_lit_draws = nullptr;
    core::VirtualPath path;
    std::vector<std::string> watched_files;
    int32_t variant_flags = 0;
    std::vector<std::string> variant_folders;
    bool variant_option = false;
    std::vector<std::string> texture_folders;
    bool night = false;
    bool fullbright_day = false;
    std::vector<formats::ShapeDescriptor::LightSource> lights;
    std::vector<MaterialInfo> materials;
    std::shared_ptr<formats::ShapeModel> animation;
    std::shared_ptr<GpuGeometry> geometry;
    std::vector<std::shared_ptr<GpuTexture>> textures;
    std::vector<int32_t> texture_status;
    std::vector<Primitive> primitives;
    std::vector<std::vector<uint32_t>> level_lists;
    WGPUBuffer draws = nullptr;
    uint32_t draw_count = 0;
    uint16_t shader_mask = 0;
    std::array<float, 10> bounds{};  // sphere centre and radius, box minimum, box maximum
    std::vector<float> distance_levels;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    // The model's bind group for (view, filter, self-lit), made on first use with that sampler;
    // null when it cannot be.
    WGPUBindGroup bind_group_for(WGPUDevice device, WGPUBindGroupLayout layout, WGPUSampler sampler,
                                 WGPUTextureView view, int32_t filter, bool self_lit);
  };

  RenderModel() = default;
  explicit RenderModel(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

  bool empty() const { return !impl_; }
  explicit operator bool() const { return bool(impl_); }
  const std::shared_ptr<Impl>& impl() const { return impl_; }
  std::shared_ptr<Impl> release() { return std::move(impl_); }

  std::array<float, 10> bounds() const;
  // Frame count and frame rate of the shape's first animation; (0, 0) without one.
  std::pair<uint32_t, uint32_t> animation_info() const;
  const std::vector<float>& distance_levels() const;
  const std::vector<formats::ShapeDescriptor::LightSource>& lights() const;
  const std::vector<MaterialInfo>& primitives() const;
  core::VirtualPath name() const;
  std::vector<std::string> watched_files() const;
  int32_t variant_flags() const;
  bool variant_option() const;
  const std::vector<std::string>& texture_folders() const;
  std::shared_ptr<const formats::ShapeModel> shape() const;

 private:
  std::shared_ptr<Impl> impl_;
};

// Empty when the renderer is not ready, the asset failed, the shape has nothing to draw, a buffer
// cannot be made or no primitive is left with a bind group. Safe on model-creation tasks.
RenderModel create_render_model(const ModelRenderer& renderer, const StreamedModelAsset& asset);
// The GPU-free part of a model: path, materials, lights, bounds and distance levels, without
// geometry or draws; for tests and tools that read a model without a device. Empty when the asset
// failed or the shape has nothing to draw.
RenderModel create_cpu_render_model(const StreamedModelAsset& asset);
// One record per primitive state: its texture, shader and light materials.
std::vector<RenderModel::MaterialInfo> model_material_infos(const StreamedModelAsset& asset);
// Sphere centre and radius, box minimum and maximum of every drawn vertex in model space; all zero
// when nothing is drawn.
std::array<float, 10> shape_bounds(const formats::ShapeModel& shape);
// Fills the primitives, the Draw array, the bind groups, the level lists, the bounds and the shader
// mask; the textures and their status must be set.
void build_model_draws(const ModelRenderer& renderer, RenderModel::Impl& impl,
                       const formats::ShapeModel& shape);
// The node's rest matrix in model space; a broken hierarchy ends after as many steps as nodes.
glm::mat4 node_model_matrix(const formats::ShapeModel& shape, int32_t node);
// A shape matrix record (3 × 3 by rows, then the translation) as a column-major 4 × 4.
glm::mat4 shape_matrix(const formats::ShapeMatrix& matrix);

}  // namespace tarvelo::renderer
