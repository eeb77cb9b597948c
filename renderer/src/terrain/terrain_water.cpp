// Water in one of two looks a frame: the content's layers drawn over each tile's water quads right
// after the terrain, or the program's own surfaces prepared here and drawn after the opaque models.

#include "tarvelo/renderer/device/render_switches.h"
#include "terrain_gpu_objects.h"
#include "terrain_renderer_impl.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tarvelo::renderer {

bool TerrainRenderer::Impl::native_look() const {
  // Both pipelines are required whichever shading path is active, so a change of path cannot
  // change the look. If one condition fails, the content's layers are used.
  return shading_switches().native_water && season != 3 && surface_pipelines[0] && surface_pipelines[1] &&
         waves_view && blank_sky_view;
}

// Must count just what write_water_slots writes: one slot per tile in the native look, otherwise
// one per tile and layer. Three tiles with water quads and two layers need six slots. Tiles out of
// view are counted too.
uint64_t TerrainRenderer::Impl::water_slot_count(bool native) const {
  uint64_t count = 0;
  for (const auto& [key, tile] : resident) {
    if (native && tile.surface_index_count) ++count;
    if (!native && tile.water_vertex_count) count += layers.size();
  }
  return count;
}

// Slots follow the order of the resident map, and draw_water_layers walks the map again to find
// them. Neither the map nor the layers may change between writing and drawing.
void TerrainRenderer::Impl::write_water_slots(std::vector<uint8_t>& image, uint64_t slot, bool native,
                                              const glm::mat4& view_projection, const FrustumPlanes& planes,
                                              const viewer::SceneEnvironment& environment) {
  if (native) {
    for (const auto& [key, tile] : resident) {
      if (!tile.surface_index_count) continue;
      const glm::vec3 centre = tile_offset(key);
      // Only the drawn position is raised. The visibility and ring tests below use the tile's
      // unraised centre.
      const glm::vec3 offset = centre + glm::vec3(0, surface_lift, 0);
      GpuSurfaceDraw d{};
      d.mvp = pack_terrain_draw(view_projection, offset).mvp;
      d.offset = glm::vec4(offset, 0);
      d.eye = glm::vec4(eye, float(clock));
      // The first value says whether a reflection view exists; draw_surfaces makes the same test
      // when it chooses between that view and the blank sky.
      d.params = {reflection_view ? 1.0f : 0.0f, surface_lift, water_wave_strength, 0.0f};
      put_slot(image, slot, d);
      native_surfaces = true;
      // A tile out of view keeps its slot and loses only its draw. The draw stores its byte
      // offset, so draw_surfaces need not walk the tiles again.
      if (sphere_in_frustum(planes, centre, water_tile_radius))
        surface_draws.push_back({tile.surface_vertex_buffer, tile.surface_index_buffer,
                                 tile.surface_index_count, uint32_t(slot * terrain_slot_bytes),
                                 uint32_t(environment.rings.ring_index(centre, water_tile_radius))});
      ++slot;
    }
    native_drawn = true;
    return;
  }
  for (const auto& [key, tile] : resident) {
    if (!tile.water_vertex_count) continue;
    const glm::vec3 at = tile_offset(key);
    for (const WaterLayer& layer : layers) {
      const glm::vec4 uv_mode = layer.sky_reflection ? glm::vec4(1, eye.x, eye.z, 128) : glm::vec4(0);
      // The slot advances once per layer, in the same nesting as the loops in draw_water_layers.
      put_slot(image, slot++,
               pack_terrain_draw(view_projection, at + glm::vec3(0, layer.height, 0),
                                 water_layer_uv_rect(layer), uv_mode));
    }
  }
}

void TerrainRenderer::Impl::draw_water_layers(WGPURenderPassEncoder pass, uint64_t slot,
                                              const FrustumPlanes& planes,
                                              const viewer::SceneEnvironment& environment) {
  if (layers.empty()) return;
  // Any shading path other than 1 uses the first row of pipelines.
  const int path = shading_path == 1 ? 1 : 0;
  for (const auto& [key, tile] : resident) {
    if (!tile.water_vertex_count) continue;
    const glm::vec3 centre = tile_offset(key);
    const bool visible = sphere_in_frustum(planes, centre, water_tile_radius);
    const uint32_t ring = uint32_t(environment.rings.ring_index(centre, water_tile_radius));
    for (const WaterLayer& layer : layers) {
      // Advanced before anything can skip the layer, or later tiles would read the wrong slots. If
      // the first tile is hidden and its two layers own slots 10 and 11, the next tile still
      // starts at 12.
      const uint32_t offset = uint32_t(slot++ * terrain_slot_bytes);
      if (!visible) continue;
      WGPUBindGroup group = water_layer_bind_group(layer);
      WGPURenderPipeline pipeline = water_pipelines[size_t(path)][layer.blend ? 1 : 0];
      if (!group || !pipeline) continue;
      wgpuRenderPassEncoderSetPipeline(pass, pipeline);
      wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, draws_bind_group, 1, &offset);
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, tile.water_vertex_buffer, 0, WGPU_WHOLE_SIZE);
      // The ring travels as the first instance of a single-instance draw, so it needs no slot or
      // binding of its own.
      wgpuRenderPassEncoderDraw(pass, tile.water_vertex_count, 1, 0, ring);
    }
  }
}

WGPUBindGroup TerrainRenderer::Impl::water_layer_bind_group(const WaterLayer& layer) {
  // The prefix keeps these groups apart from others in the same cache. Layers with the same
  // texture share a group, and all layers without one share the bare prefix.
  TextureKeyPair key{"water:" + (layer.texture ? layer.texture->key : std::string()), std::string()};
  if (auto cached = bind_groups.find(key); cached != bind_groups.end()) return cached->second;
  // A layer without a texture is drawn with the black default: opaque black, even when blended.
  const std::optional<WGPUTextureView> view = texture_view_at(layer.texture, black_view);
  // Nothing is cached here, so the layer is skipped for now and its view is asked for again at the
  // next draw.
  if (!view) return nullptr;
  WGPUBindGroup group = texture_group(layout0, *view, grey_view, "water-layer-textures");
  bind_groups.emplace(std::move(key), group);
  return group;
}

void TerrainRenderer::Impl::draw_surfaces(WGPURenderPassEncoder pass) {
  if (!is_ready()) return;
  // The list is emptied before the remaining checks, so draws that cannot be made now are not left
  // over to a later frame with outdated buffers and offsets.
  const std::vector<WaterSurfaceDraw> draws = std::move(surface_draws);
  surface_draws.clear();
  tiles_drawn = 0;
  if (draws.empty() || !effects_bind_group || !draws_bind_group) return;
  WGPUTextureView sky = reflection_view ? reflection_view : blank_sky_view;
  // The group is rebuilt only when the sky view differs from the one it was made with. After a
  // failed creation both are null, and the next call tries again.
  if (!surface_bind_group || surface_sky != sky) {
    if (surface_bind_group) wgpuBindGroupRelease(surface_bind_group);
    surface_bind_group = texture_group(surface_layout0, waves_view, sky, "water-surface-textures");
    surface_sky = surface_bind_group ? sky : nullptr;
  }
  WGPURenderPipeline pipeline = surface_pipelines[shading_path == 1 ? 1 : 0];
  if (!surface_bind_group || !pipeline) return;
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, surface_bind_group, 0, nullptr);
  wgpuRenderPassEncoderSetBindGroup(pass, 2, effects_bind_group, 0, nullptr);
  // Pipeline, textures and effects are the same for all surfaces; only the slot offset and the
  // buffers change per draw.
  for (const WaterSurfaceDraw& d : draws) {
    wgpuRenderPassEncoderSetBindGroup(pass, 1, draws_bind_group, 1, &d.offset);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, d.vertices, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderSetIndexBuffer(pass, d.indices, WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDrawIndexed(pass, d.index_count, 1, 0, 0, d.ring);
  }
  tiles_drawn = draws.size();
}

void TerrainRenderer::load_water_layers(const formats::WaterSettings* water,
                                        std::vector<core::VirtualPath> search_folders) {
  if (!impl_) return;
  impl_->layers.clear();
  // Cleared along with the layers, so that without a file system there is no lift left from an
  // earlier load.
  impl_->surface_lift = 0;
  if (impl_->vfs) impl_->layers = make_water_layers(*impl_->vfs, water, search_folders, impl_->surface_lift);
}

void TerrainRenderer::advance(float dt, const glm::vec3& eye) {
  if (!impl_) return;
  impl_->eye = eye;
  // Wrapped at 600 because the clock is handed to the shader as a float, which would lose fine
  // steps as it grew. The remainder keeps its sign, so going back 3 from 1 gives -2, which becomes
  // 598.
  double clock = std::fmod(impl_->clock + double(dt), 600.0);
  impl_->clock = clock < 0 ? clock + 600.0 : clock;
  for (WaterLayer& layer : impl_->layers) advance_water_layer(layer, dt);
}

}  // namespace tarvelo::renderer
