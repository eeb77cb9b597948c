// Drawing the resident tiles: one uniform buffer of 256-byte draw records a frame, patches culled
// one by one against the frustum, and the depth passes' records in a region per pass.

#include "tarvelo/renderer/device/render_switches.h"
#include "terrain_gpu_objects.h"
#include "terrain_renderer_impl.h"

#include <array>
#include <cstring>

namespace tarvelo::renderer {

namespace {

// A uniform buffer of capacity slots and its bind group on the layout, the first slot bound at
// binding 0 (and, when given, the frame block at binding 1).
WGPUBindGroup slot_group(WGPUDevice device, WGPUBindGroupLayout layout, WGPUBuffer slots, WGPUBuffer frame,
                         const char* label) {
  if (!layout || !slots) return nullptr;
  std::array<WGPUBindGroupEntry, 2> entries{WGPU_BIND_GROUP_ENTRY_INIT, WGPU_BIND_GROUP_ENTRY_INIT};
  entries[0].binding = 0;
  entries[0].buffer = slots;
  // The binding covers one record, not the whole buffer; the dynamic offset given at bind time
  // slides this window to a tile's slot.
  entries[0].size = terrain_draw_bytes;
  entries[1].binding = 1;
  entries[1].buffer = frame;
  entries[1].size = terrain_frame_bytes;
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.layout = layout;
  // Without a frame buffer the second entry stays out of the count, so the depth group has binding
  // 0 alone, as its layout must.
  desc.entryCount = frame ? 2 : 1;
  desc.entries = entries.data();
  return wgpuDeviceCreateBindGroup(device, &desc);
}

}  // namespace

// Works in two sweeps over resident: the first packs a record per tile and uploads them all, the
// second culls patches and records draws that point at those slots by dynamic offset. Nothing may
// change resident between them, as a tile's slot is just its place in the iteration.
void TerrainRenderer::Impl::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
                                 const viewer::SceneEnvironment& environment, WGPUBindGroup effects) {
  if (!is_ready() || resident.empty()) return;
  if (!effects) {
    // Made on the first draw that comes without effects and kept for later ones; if even its bind
    // group is null, nothing is drawn.
    if (!fallback_effects) fallback_effects = std::make_unique<SceneEffects>(device);
    effects = fallback_effects->bind_group();
    if (!effects) return;
  }
  effects_bind_group = effects;

  const bool native = native_look();
  native_drawn = false;
  native_surfaces = false;
  surface_draws.clear();
  const uint64_t tiles = resident.size();
  // Tiles take slots 0 to tiles - 1 and water follows from slot tiles, so both share one buffer
  // and one bind group.
  const uint64_t count = tiles + water_slot_count(native);
  if (draws_capacity < count || !draws_buffer) {
    const uint64_t capacity = grown_slot_capacity(draws_capacity, count);
    // The bind group refers to the old buffer, so the two are replaced together; the null keeps a
    // failed creation from leaving a released handle behind.
    if (draws_bind_group) wgpuBindGroupRelease(draws_bind_group);
    draws_bind_group = nullptr;
    destroy_buffer(draws_buffer);
    draws_buffer =
        make_buffer(device, WGPUBufferUsage_Uniform, capacity * terrain_slot_bytes, "terrain-draws");
    // A failed allocation records capacity 0, so the next draw tries again, while this one stops
    // at the bind group check below.
    draws_capacity = draws_buffer ? capacity : 0;
    draws_bind_group = slot_group(device, layout1, draws_buffer, frame_buffer, "terrain-draws");
  }
  if (!draws_bind_group) return;

  const FrustumPlanes planes = frustum_planes(view_projection);
  std::vector<uint8_t> image(count * terrain_slot_bytes, 0);
  uint64_t slot = 0;
  for (const auto& [key, tile] : resident) {
    GpuTerrainDraw record = pack_terrain_draw(view_projection, tile_offset(key));
    record.grid = tile.grid;
    put_slot(image, slot++, record);
  }
  write_water_slots(image, tiles, native, view_projection, planes, environment);
  // Queue writes take effect before command buffers submitted after them, so the records are in
  // place when the pass being recorded runs.
  wgpuQueueWriteBuffer(queue, draws_buffer, 0, image.data(), image.size());
  const GpuTerrainFrame frame = pack_terrain_frame(environment, shading_switches(), eye);
  wgpuQueueWriteBuffer(queue, frame_buffer, 0, &frame, sizeof(frame));

  WGPURenderPipeline pipeline =
      shading_path == 1 && terrain_pipelines[1] ? terrain_pipelines[1] : terrain_pipelines[0];
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 2, effects, 0, nullptr);
  slot = 0;
  // Group 0 outlives a change of tile, so this is kept across the outer loop; starting at null
  // makes the first visible patch bind its textures.
  WGPUBindGroup bound = nullptr;
  for (const auto& [key, tile] : resident) {
    // The slot advances for every tile, including those with no visible patch, to stay in step
    // with the upload loop. The third tile, slot 2, reads from byte 512.
    const uint32_t offset = uint32_t(slot++ * terrain_slot_bytes);
    const glm::vec3 at = tile_offset(key);
    bool tile_bound = false;
    for (size_t p = 0; p < tile.patches.size(); ++p) {
      const TerrainPatch& patch = tile.patches[p];
      const glm::vec3 centre = at + patch.centre;
      if (!sphere_in_frustum(planes, centre, patch.radius)) continue;
      WGPUBindGroup patch_textures = patch_bind_group(patch);
      if (!patch_textures) continue;
      // A tile with nothing in view binds nothing; neighbouring patches mostly share textures.
      if (!tile_bound) {
        wgpuRenderPassEncoderSetBindGroup(pass, 1, draws_bind_group, 1, &offset);
        wgpuRenderPassEncoderSetVertexBuffer(pass, 0, tile.vertex_buffer, 0, WGPU_WHOLE_SIZE);
        wgpuRenderPassEncoderSetIndexBuffer(pass, tile.index_buffer, WGPUIndexFormat_Uint32, 0,
                                            WGPU_WHOLE_SIZE);
        tile_bound = true;
      }
      if (patch_textures != bound) wgpuRenderPassEncoderSetBindGroup(pass, 0, patch_textures, 0, nullptr);
      bound = patch_textures;
      const uint32_t ring = uint32_t(environment.rings.ring_index(centre, patch.radius));
      // Only this patch's record is bound, so patch_buffer must hold its records in the order of
      // tile.patches.
      wgpuRenderPassEncoderSetVertexBuffer(pass, 1, tile.patch_buffer, p * sizeof(TerrainPatchUv),
                                           sizeof(TerrainPatchUv));
      // The light ring travels as the first instance of a single-instance draw, which gives each
      // patch its own value without another uniform slot.
      wgpuRenderPassEncoderDrawIndexed(pass, patch.index_count, 1, patch.first_index, 0, ring);
    }
  }
  if (!native) draw_water_layers(pass, tiles, planes, environment);
}

// Must run before the depth passes are recorded: draw_depth is const and creates nothing. Growing
// destroys the buffer and moves the start of each region after the first, so it must not happen
// between passes of one frame either.
void TerrainRenderer::Impl::prepare_depth_draws() {
  if (!is_ready() || resident.empty()) return;
  if (depth_buffer && depth_capacity >= resident.size()) return;
  const uint64_t capacity = grown_slot_capacity(depth_capacity, resident.size());
  if (depth_bind_group) wgpuBindGroupRelease(depth_bind_group);
  depth_bind_group = nullptr;
  destroy_buffer(depth_buffer);
  // Capacity counts tiles per pass, so the buffer holds that many slots once for each depth pass.
  depth_buffer = make_buffer(device, WGPUBufferUsage_Uniform,
                             capacity * terrain_depth_passes * terrain_slot_bytes, "terrain-depth-draws");
  depth_capacity = depth_buffer ? capacity : 0;
  depth_bind_group = slot_group(device, depth_layout, depth_buffer, nullptr, "terrain-depth-draws");
}

void TerrainRenderer::Impl::draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index,
                                       const glm::mat4& view_projection, DepthPassKind kind) const {
  // More tiles than depth_capacity would spill into the next pass's region, so the pass draws
  // nothing until prepare_depth_draws has made room.
  if (!is_ready() || resident.empty() || pass_index >= terrain_depth_passes || !depth_bind_group ||
      depth_capacity < resident.size())
    return;
  WGPURenderPipeline pipeline = kind == DepthPassKind::shadow ? shadow_pipeline : camera_depth_pipeline;
  if (!pipeline) return;
  // Only this pass's region is written, so passes recorded at once on several threads never meet.
  const uint64_t region = uint64_t(pass_index) * depth_capacity * terrain_slot_bytes;
  std::vector<uint8_t> image(resident.size() * terrain_slot_bytes, 0);
  uint64_t b = 0;
  for (const auto& [key, tile] : resident) {
    GpuTerrainDraw record = pack_terrain_draw(view_projection, tile_offset(key));
    record.grid = tile.grid;
    put_slot(image, b++, record);
  }
  // Queue writes all land before the submit, so passes sharing one region would all see the last
  // matrix written. With a capacity of 300, pass 2 starts at slot 600, byte 153,600.
  wgpuQueueWriteBuffer(queue, depth_buffer, region, image.data(), image.size());

  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  const FrustumPlanes planes = frustum_planes(view_projection);
  b = 0;
  for (const auto& [key, tile] : resident) {
    // b moves on before the empty-run check can skip the tile, which keeps later tiles on their
    // own records.
    const uint32_t offset = uint32_t(region + b++ * terrain_slot_bytes);
    const glm::vec3 at = tile_offset(key);
    // Depth needs no textures or patch records, so neighbouring visible patches can merge into one
    // indexed draw, unlike in draw.
    const std::vector<IndexRun> runs = visible_index_runs(tile.patches, [&](const TerrainPatch& p) {
      return sphere_in_frustum(planes, at + p.centre, p.radius);
    });
    if (runs.empty()) continue;
    wgpuRenderPassEncoderSetBindGroup(pass, 0, depth_bind_group, 1, &offset);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, tile.vertex_buffer, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderSetIndexBuffer(pass, tile.index_buffer, WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
    for (const IndexRun& run : runs) wgpuRenderPassEncoderDrawIndexed(pass, run.count, 1, run.first, 0, 0);
  }
}

}  // namespace tarvelo::renderer
