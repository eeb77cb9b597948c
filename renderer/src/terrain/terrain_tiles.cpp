// The terrain renderer's tiles: which are wanted around the camera, the tasks that build their
// meshes, their GPU buffers and when they are dropped.

#include "device/gpu_error_scope.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "terrain_gpu_objects.h"
#include "terrain_renderer_impl.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace tarvelo::renderer {

namespace {

// Shared by all terrain renderers in the process. Whatever is added when a buffer is kept must be
// taken off before that buffer is destroyed, because the amount is read back from the buffer
// itself.
std::atomic<uint64_t> terrain_bytes{0};

uint64_t size_of(WGPUBuffer b) { return b ? wgpuBufferGetSize(b) : 0; }

template <typename T>
WGPUBuffer upload(WGPUDevice device, WGPUQueue queue, WGPUBufferUsage usage, const std::vector<T>& data,
                  const char* label) {
  const uint64_t bytes = data.size() * sizeof(T);
  // Empty data still asks for a buffer, of size zero, but writes nothing into it. A null result is
  // passed on for the caller to check.
  WGPUBuffer buffer = make_buffer(device, usage, bytes, label);
  if (buffer && bytes) wgpuQueueWriteBuffer(queue, buffer, 0, data.data(), bytes);
  return buffer;
}

// Tile numbers are added up in 64 bits and tested here before they are narrowed, so a camera near
// the edge of the 32-bit range gets fewer candidates instead of wrapped ones.
bool in_tile_range(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

uint64_t terrain_buffer_bytes() { return terrain_bytes.load(); }

TerrainTileMesh SpentTerrainMeshes::take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // With nothing to reuse the task starts from a new, empty mesh.
  if (meshes_.empty()) return {};
  TerrainTileMesh mesh = std::move(meshes_.back());
  meshes_.pop_back();
  return mesh;
}

// When the store is full the mesh is not moved from: it stays with the caller and is freed there.
void SpentTerrainMeshes::give(TerrainTileMesh&& mesh) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (meshes_.size() < 2) meshes_.push_back(std::move(mesh));  // as many as tasks run at once
}

// The index buffer is left out on purpose: it is shared between tiles and counted once, in
// grid_index_buffer.
uint64_t TerrainTileGpu::buffer_bytes() const {
  return size_of(vertex_buffer) + size_of(patch_buffer) + size_of(water_vertex_buffer) +
         size_of(surface_vertex_buffer) + size_of(surface_index_buffer);
}

bool TerrainRenderer::Impl::has_terrain_file(const core::VirtualPath& tiles_folder,
                                             const TerrainTileKey& key) const {
  if (!vfs) return false;
  const std::optional<core::VirtualPath> file =
      tiles_folder.join(formats::terrain_tile_name(key.first, key.second) + ".t");
  return file && !file->above_root && vfs->exists(*file);
}

glm::vec3 TerrainRenderer::Impl::tile_offset(const TerrainTileKey& key) const {
  return local_position({key.first, key.second, 0, 0, 0}, origin);
}

// Finished tasks are installed first, which frees their places for new tasks in the same call.
// Dropping comes last, so a tile whose task finished after the camera had moved away is installed
// and released again at once.
void TerrainRenderer::Impl::update(const formats::RoutePosition& p) {
  const core::VirtualPath tiles_folder = route_folder.join("TILES").value_or(route_folder);

  for (auto it = pending.begin(); it != pending.end();) {
    if (!task_ready(it->second)) {
      ++it;
      continue;
    }
    TerrainTileMesh mesh = take_task_result(it->second);
    // The key must be read before the entry is erased, since erasing destroys it.
    mesh.tile_x = it->first.first;  // a task that threw gives a mesh without its place
    mesh.tile_z = it->first.second;
    it = pending.erase(it);
    install_tile(std::move(mesh));
  }

  struct Candidate {
    TerrainTileKey key;
    int64_t distance;
  };
  std::vector<Candidate> candidates;
  const int64_t r = tile_radius;
  for (int64_t dz = -r; dz <= r; ++dz)
    for (int64_t dx = -r; dx <= r; ++dx) {
      const int64_t x = p.tile_x + dx, z = p.tile_z + dz;
      if (in_tile_range(x) && in_tile_range(z))
        candidates.push_back({{int32_t(x), int32_t(z)}, std::abs(dx) + std::abs(dz)});
    }
  // Nearest first, by steps along the two axes. With a radius of 1 the nine candidates are the
  // camera's tile at 0, four sides at 1 and four corners at 2. The stable sort keeps equal
  // distances in row order, so the order is the same on each call.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  for (const Candidate& c : candidates) {
    // No further task can start, so the rest of the list waits for a later update.
    if (pending.size() >= 2) break;
    if (resident.count(c.key) || pending.count(c.key) || failed.count(c.key)) continue;
    // A tile the content does not have fails here, as its task would, without taking one of the
    // two task places for a frame: most of the wanted tiles around a small route are such.
    if (!has_terrain_file(tiles_folder, c.key)) {
      failed.insert(c.key);
      continue;
    }
    // The task captures its own values and handles and not the renderer, so it reads none of the
    // maps that update changes meanwhile.
    pending[c.key] =
        start_task<TerrainTileMesh>(*tasks, [vfs = vfs, tiles_folder, key = c.key, spent = spent] {
          // One builder per worker thread: it is reused from tile to tile and never shared by two
          // tasks running at once.
          thread_local TerrainMeshBuilder builder;
          TerrainTileMesh mesh = spent->take();
          builder.build(vfs, tiles_folder, key.first, key.second, mesh);
          return mesh;
        });
  }

  // Tiles are kept one step beyond the wanted square, so crossing a tile border back and forth
  // does not rebuild a row each time. With a radius of 2 and the camera in column 10, columns 8 to
  // 12 are wanted, 7 is kept and 6 is dropped.
  const int64_t keep = r + 1;
  for (auto it = resident.begin(); it != resident.end();) {
    if (std::abs(int64_t(it->first.first) - p.tile_x) > keep ||
        std::abs(int64_t(it->first.second) - p.tile_z) > keep) {
      release_tile(it->second);
      it = resident.erase(it);
    } else {
      ++it;
    }
  }
}

void TerrainRenderer::Impl::install_tile(TerrainTileMesh&& mesh) {
  const TerrainTileKey key{mesh.tile_x, mesh.tile_z};
  // The failed set keeps update from starting this tile again, and the mesh still goes back for
  // reuse.
  if (!mesh.error.empty() || !device) {
    failed.insert(key);
    spent->give(std::move(mesh));
    return;
  }
  // A buffer the device refuses fails the tile rather than leaving it drawn from a broken buffer.
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_OutOfMemory);
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
  TerrainTileGpu tile;
  tile.vertex_buffer = upload(device, queue, WGPUBufferUsage_Vertex, mesh.vertices, "terrain-vertices");
  tile.patch_buffer = upload(device, queue, WGPUBufferUsage_Vertex, mesh.patch_uvs, "terrain-patches");
  // Borrowed from the shared map, so the tile must never destroy it. The call opens and closes its
  // own error scopes inside the two opened above.
  tile.index_buffer = grid_index_buffer(mesh);
  tile.grid = terrain_grid(mesh.samples, mesh.sample_size);
  bool complete = tile.vertex_buffer && tile.patch_buffer && tile.index_buffer;
  // A tile without water keeps null buffers and a zero count, which the drawing code skips; that
  // does not make it incomplete.
  if (!mesh.water_vertices.empty()) {
    tile.water_vertex_buffer =
        upload(device, queue, WGPUBufferUsage_Vertex, mesh.water_vertices, "terrain-water-vertices");
    tile.water_vertex_count = uint32_t(mesh.water_vertices.size());
    complete = complete && tile.water_vertex_buffer;
  }
  if (!mesh.surface_indices.empty()) {
    tile.surface_vertex_buffer =
        upload(device, queue, WGPUBufferUsage_Vertex, mesh.surface_vertices, "water-surface-vertices");
    tile.surface_index_buffer =
        upload(device, queue, WGPUBufferUsage_Index, mesh.surface_indices, "water-surface-indices");
    tile.surface_index_count = uint32_t(mesh.surface_indices.size());
    complete = complete && tile.surface_vertex_buffer && tile.surface_index_buffer;
  }
  // Error scopes nest, so the first answer is for validation, pushed last, and the second for
  // memory. Both are fetched before any return, to match both pushes.
  const bool valid = scope_clean(device);
  const bool memory = scope_clean(device);
  // Counted before the check because release_tile subtracts the same amount: a refused tile then
  // adds up to zero.
  terrain_bytes += tile.buffer_bytes();
  if (!(complete && valid && memory)) {
    release_tile(tile);
    failed.insert(key);
    spent->give(std::move(mesh));
    return;
  }
  // Moved only now, because grid_index_buffer needs the number of patches for its key.
  tile.patches = std::move(mesh.patches);
  spent->give(std::move(mesh));
  // A tile installed twice gives back its earlier buffers before the entry is overwritten.
  if (auto old = resident.find(key); old != resident.end()) release_tile(old->second);
  resident[key] = std::move(tile);
}

WGPUBuffer TerrainRenderer::Impl::grid_index_buffer(const TerrainTileMesh& mesh) {
  if (!mesh.indices) return nullptr;
  // Tiles with equal sample and patch counts share one buffer, so meshes that agree in this pair
  // must also have the same indices.
  const std::pair<uint32_t, uint32_t> grid{mesh.samples, uint32_t(mesh.patches.size())};
  if (auto known = grid_index_buffers.find(grid); known != grid_index_buffers.end()) return known->second;
  // Its own scopes: a buffer the device refused would otherwise stay to break every later tile.
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_OutOfMemory);
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
  WGPUBuffer buffer = upload(device, queue, WGPUBufferUsage_Index, *mesh.indices, "terrain-indices");
  const bool valid = scope_clean(device);
  const bool memory = scope_clean(device);
  if (!(buffer && valid && memory)) {
    destroy_buffer(buffer);
    return nullptr;
  }
  terrain_bytes += size_of(buffer);
  grid_index_buffers[grid] = buffer;
  return buffer;
}

// Resident tiles hold plain copies of these handles, so none of them may be drawn with its old
// index buffer afterwards.
void TerrainRenderer::Impl::release_grid_index_buffers() {
  for (auto& [grid, buffer] : grid_index_buffers) {
    terrain_bytes -= size_of(buffer);
    destroy_buffer(buffer);
  }
  grid_index_buffers.clear();
}

void TerrainRenderer::Impl::release_tile(TerrainTileGpu& tile) {
  // Must come before the buffers are destroyed, as the sizes are read from them.
  terrain_bytes -= tile.buffer_bytes();
  for (WGPUBuffer* b : {&tile.vertex_buffer, &tile.patch_buffer, &tile.water_vertex_buffer,
                        &tile.surface_vertex_buffer, &tile.surface_index_buffer})
    destroy_buffer(*b);
  // Only forgotten, not destroyed: other tiles may be using it.
  tile.index_buffer = nullptr;
  tile.water_vertex_count = 0;
  tile.surface_index_count = 0;
}

}  // namespace tarvelo::renderer
