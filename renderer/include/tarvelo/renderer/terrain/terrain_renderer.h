#pragma once
// The route's terrain around the camera: tiles turned into meshes on background tasks (at most
// two at a time, nearest first), kept on the GPU in a square of 5 × 5 tiles, drawn with their
// seasonal textures into the main pass and the depth passes, with the content's water layers or
// the program's own water surfaces.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/effects/depth_pass_kind.h"
#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/terrain/water_layers.h"

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct WaterSettings;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {

// Bytes held by every renderer's resident tile buffers; safe to read from any thread.
uint64_t terrain_buffer_bytes();

// One tile's water surface, prepared by draw and drawn by draw_surfaces.
struct WaterSurfaceDraw {
  WGPUBuffer vertices = nullptr;
  WGPUBuffer indices = nullptr;
  uint32_t index_count = 0;
  uint32_t offset = 0;  // dynamic offset of its draw record, a multiple of 256
  uint32_t ring = 0;
};

// What the pipeline builders need besides their shader module and layout.
struct TerrainPipelineSetup {
  WGPUDevice device = nullptr;
  WGPUShaderModule module = nullptr;
  WGPUPipelineLayout layout = nullptr;
  WGPUTextureFormat colour_format = WGPUTextureFormat_Undefined;
  uint32_t samples = 1;
  bool hdr = false;
};

class TerrainRenderer {
 public:
  // Reads the process-wide sample count and HDR switch. Never throws for GPU failures: what
  // cannot be made stays null and is_ready tells. Tasks run on `tasks`, or on the background
  // queue when null; the queue must outlive the renderer.
  TerrainRenderer(WGPUDevice device, WGPUTextureFormat colour_format, std::shared_ptr<const core::Vfs> vfs,
                  core::VirtualPath route_folder, formats::RoutePosition origin, int tile_radius,
                  AsyncTasks* tasks = nullptr);
  // Waits for running tile and texture tasks, then releases every GPU object.
  ~TerrainRenderer();
  TerrainRenderer(const TerrainRenderer&) = delete;
  TerrainRenderer& operator=(const TerrainRenderer&) = delete;

  // Its pipelines compile on the background queue while its tiles stream: the first call waits
  // for them, and compiling tells, without waiting, whether they are still being made.
  bool is_ready() const;
  bool compiling() const;

  // Tiles. Once a frame: installs finished tiles, starts new tasks, drops far tiles.
  void update(const formats::RoutePosition& position);
  void set_origin(const formats::RoutePosition& origin);
  size_t resident_tile_count() const;
  size_t loading_tile_count() const;
  // The resident tiles (x, z), by x then z.
  std::vector<std::pair<int32_t, int32_t>> resident_tiles() const;

  // Textures. Seasons 0 spring to 3 winter; weather 0 clear, 1 snow, 2 rain.
  void set_season(uint8_t season, uint8_t weather);
  size_t loading_texture_count() const;

  // Drawing. Path 0 RTS, 1 experimental.
  void set_shading_path(int path);
  // Main pass, reversed depth. Without an effects bind group a neutral one of its own is used.
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
            const viewer::SceneEnvironment& environment, WGPUBindGroup effects);
  // Before the depth passes are recorded: sizes their records for the resident tiles.
  void prepare_depth_draws();
  // May run on several threads at once for different pass indices (below 14).
  void draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index, const glm::mat4& view_projection,
                  DepthPassKind kind);

  // Water.
  void load_water_layers(const formats::WaterSettings* water, std::vector<core::VirtualPath> search_folders);
  void advance(float dt, const glm::vec3& eye);
  void set_reflection_view(WGPUTextureView view);
  // In the main pass after the opaque models: the surfaces the last draw prepared.
  void draw_surfaces(WGPURenderPassEncoder pass);
  bool native_water() const;         // the last draw took the program's own water
  bool native_water_loaded() const;  // and found surfaces of it in the loaded tiles
  size_t water_quad_count() const;
  size_t water_tiles_drawn() const;
  const std::vector<WaterLayer>& water_layers() const;
  float surface_lift() const;
  double water_clock() const;  // seconds in [0, 600)
  uint64_t draw_slot_capacity() const;

  static WGPURenderPipeline create_terrain_pipeline(const TerrainPipelineSetup& setup, bool experimental);
  static WGPURenderPipeline create_water_pipeline(const TerrainPipelineSetup& setup, bool experimental,
                                                  bool blended);
  static WGPURenderPipeline create_surface_pipeline(const TerrainPipelineSetup& setup, bool experimental);
  static WGPURenderPipeline create_depth_pipeline(const TerrainPipelineSetup& setup, DepthPassKind kind);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
