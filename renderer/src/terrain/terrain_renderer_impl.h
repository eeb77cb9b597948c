#pragma once
// The terrain renderer's state, shared by the files that build, load, texture and draw it.

#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/models/frustum.h"
#include "tarvelo/renderer/terrain/terrain_gpu_records.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"
#include "tarvelo/renderer/terrain/terrain_renderer.h"
#include "tarvelo/renderer/terrain/water_waves.h"

#include <array>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

using TerrainTileKey = std::pair<int32_t, int32_t>;  // (x, z)

struct TerrainTileGpu {
  WGPUBuffer vertex_buffer = nullptr;
  WGPUBuffer patch_buffer = nullptr;  // the patches' TerrainPatchUv records
  WGPUBuffer index_buffer = nullptr;  // borrowed: the renderer's for the tile's grid
  glm::vec4 grid{0.0f};               // the draw record's
  std::vector<TerrainPatch> patches;
  WGPUBuffer water_vertex_buffer = nullptr;
  uint32_t water_vertex_count = 0;
  WGPUBuffer surface_vertex_buffer = nullptr;
  WGPUBuffer surface_index_buffer = nullptr;
  uint32_t surface_index_count = 0;

  // The sizes of the buffers that exist.
  uint64_t buffer_bytes() const;
};

struct TerrainTextureEntry {
  std::future<formats::AceDecodeResult> task;
  OwnedTexture texture;
  WGPUTextureView view = nullptr;
  bool failed = false;
};

using TextureKeyPair = std::pair<std::string, std::string>;

// Meshes whose buffers have been uploaded, handed back to the tile tasks so that the next tile is
// built into memory that is already there.
class SpentTerrainMeshes {
 public:
  TerrainTileMesh take();
  void give(TerrainTileMesh&& mesh);

 private:
  std::mutex mutex_;
  std::vector<TerrainTileMesh> meshes_;
};

class TerrainRenderer::Impl {
 public:
  Impl(WGPUDevice device, WGPUTextureFormat colour_format, std::shared_ptr<const core::Vfs> vfs,
       core::VirtualPath route_folder, formats::RoutePosition origin, int tile_radius, AsyncTasks* tasks);
  ~Impl();

  // Tiles.
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  std::shared_ptr<const core::Vfs> vfs;
  core::VirtualPath route_folder;
  formats::RoutePosition origin;
  int32_t tile_radius = 2;
  std::map<TerrainTileKey, TerrainTileGpu> resident;
  std::map<TerrainTileKey, std::future<TerrainTileMesh>> pending;
  std::set<TerrainTileKey> failed;
  AsyncTasks* tasks = nullptr;
  std::shared_ptr<SpentTerrainMeshes> spent = std::make_shared<SpentTerrainMeshes>();

  // One index buffer for all tiles of a sample and patch grid; its bytes count once.
  std::map<std::pair<uint32_t, uint32_t>, WGPUBuffer> grid_index_buffers;

  void update(const formats::RoutePosition& position);
  void install_tile(TerrainTileMesh&& mesh);
  // Null when the device gives none.
  WGPUBuffer grid_index_buffer(const TerrainTileMesh& mesh);
  void release_grid_index_buffers();
  // Whether the content index holds the tile's terrain file (its heights are read by the task).
  bool has_terrain_file(const core::VirtualPath& tiles_folder, const TerrainTileKey& key) const;
  void release_tile(TerrainTileGpu& tile);
  // The tile centre in the local frame.
  glm::vec3 tile_offset(const TerrainTileKey& key) const;

  // Textures.
  uint8_t season = 1;
  uint8_t weather = 0;
  std::map<std::string, TerrainTextureEntry> textures;
  std::map<TextureKeyPair, WGPUBindGroup> bind_groups;

  std::optional<WGPUTextureView> texture_view_at(const std::optional<core::VirtualPath>& path,
                                                 WGPUTextureView fallback);
  std::optional<WGPUTextureView> texture_view_for(const std::string& file_name, WGPUTextureView fallback);
  void clear_bind_groups();
  // Null while a texture is loading or when the device gave none.
  WGPUBindGroup patch_bind_group(const TerrainPatch& patch);
  // Two texture views and the terrain sampler on a group-0 layout.
  WGPUBindGroup texture_group(WGPUBindGroupLayout layout, WGPUTextureView first, WGPUTextureView second,
                              const char* label);

  // Drawing.
  WGPUTextureFormat colour_format = WGPUTextureFormat_Undefined;
  uint32_t samples = 1;
  bool hdr = false;
  WGPUBindGroupLayout layout0 = nullptr;
  WGPUBindGroupLayout layout1 = nullptr;
  WGPUBindGroupLayout effects_layout = nullptr;
  WGPUBindGroupLayout depth_layout = nullptr;
  std::array<WGPURenderPipeline, 2> terrain_pipelines{};
  std::array<std::array<WGPURenderPipeline, 2>, 2> water_pipelines{};  // [path][blended]
  std::array<WGPURenderPipeline, 2> surface_pipelines{};
  WGPURenderPipeline shadow_pipeline = nullptr;
  WGPURenderPipeline camera_depth_pipeline = nullptr;
  WGPUBuffer frame_buffer = nullptr;
  WGPUBuffer draws_buffer = nullptr;
  uint64_t draws_capacity = 0;
  WGPUBindGroup draws_bind_group = nullptr;
  WGPUBuffer depth_buffer = nullptr;
  uint64_t depth_capacity = 0;
  WGPUBindGroup depth_bind_group = nullptr;
  WGPUSampler sampler = nullptr;
  OwnedTexture black, grey;
  WGPUTextureView black_view = nullptr;
  WGPUTextureView grey_view = nullptr;
  int shading_path = 0;
  std::unique_ptr<SceneEffects> fallback_effects;
  WGPUBindGroup effects_bind_group = nullptr;

  // Waits for the pipelines still compiling.
  bool is_ready() const;
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
            const viewer::SceneEnvironment& environment, WGPUBindGroup effects);
  void prepare_depth_draws();
  void draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index, const glm::mat4& view_projection,
                  DepthPassKind kind) const;

  // Water.
  std::vector<WaterLayer> layers;
  float surface_lift = 0;
  glm::vec3 eye{0.0f};
  double clock = 0;
  WGPUTextureView reflection_view = nullptr;
  OwnedTexture waves, blank_sky;
  WGPUTextureView waves_view = nullptr;
  WGPUTextureView blank_sky_view = nullptr;
  WGPUBindGroupLayout surface_layout0 = nullptr;
  WGPUBindGroup surface_bind_group = nullptr;
  WGPUTextureView surface_sky = nullptr;
  std::vector<WaterSurfaceDraw> surface_draws;
  bool native_drawn = false;
  bool native_surfaces = false;  // and some loaded tile had its surfaces
  size_t tiles_drawn = 0;

  // The look of this frame: the program's own surfaces.
  bool native_look() const;
  uint64_t water_slot_count(bool native) const;
  // Slots from `first` on; surface draws of the native look are listed as they are made.
  void write_water_slots(std::vector<uint8_t>& image, uint64_t first, bool native,
                         const glm::mat4& view_projection, const FrustumPlanes& planes,
                         const viewer::SceneEnvironment& environment);
  void draw_water_layers(WGPURenderPassEncoder pass, uint64_t first, const FrustumPlanes& planes,
                         const viewer::SceneEnvironment& environment);
  WGPUBindGroup water_layer_bind_group(const WaterLayer& layer);
  void draw_surfaces(WGPURenderPassEncoder pass);

  struct PipelineJobs;
  // The pipelines still compiling; waited for by the first look at them.
  mutable std::unique_ptr<PipelineJobs> jobs;
  void finish_pipelines() const;

 private:
  void build_drawing(PipelineJobs& pipeline_jobs);
  void build_water(PipelineJobs& pipeline_jobs, const WaterWavesImage& image);
  void build_depth(PipelineJobs& pipeline_jobs);
};

}  // namespace tarvelo::renderer
