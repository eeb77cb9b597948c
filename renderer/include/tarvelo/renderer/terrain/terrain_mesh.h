#pragma once
// A terrain tile of the content turned into the meshes the terrain renderer draws: the ground's
// grid, drawn patch by patch, the quads the content's water layers are laid on, and the water surface. Pure
// CPU work, callable on any thread.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/terrain_tile.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {

// A vertex of the tile's grid of (samples + 1)² vertices, row by row from the north edge. Its x
// and z follow from its place in the grid (the shaders take them from the vertex index), and the
// normal's y from its x and z (it is never negative), so only the rest is stored.
struct TerrainVertex {
  float height;      // absolute, metres
  int16_t normal_x;  // the unit normal's x and z as signed normalised 16-bit values
  int16_t normal_z;
};

// A patch's texture coordinates, which the shader gives the vertices of each patch it draws (a
// vertex on a border between patches takes each patch's own): a vertex k columns and t rows into
// the patch gets origin + k · along_column + t · along_row.
struct TerrainPatchUv {
  glm::vec2 origin;
  glm::vec2 along_column;
  glm::vec2 along_row;
  glm::vec2 first_sample;  // the column and row of the patch's north-west vertex in the tile
};

struct WaterVertex {
  glm::vec3 position;
  glm::vec2 patch_corner;  // x and z of the water patch's north-west corner
  glm::vec2 corner;        // 0 at the west and north edges, 1 at the east and south edges
};

struct SurfaceVertex {
  glm::vec3 position;  // y: the water level
  float depth;         // water level minus ground height
};

static_assert(sizeof(TerrainVertex) == 8 && sizeof(TerrainPatchUv) == 32 && sizeof(WaterVertex) == 28 &&
              sizeof(SurfaceVertex) == 16);

struct TerrainPatch {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
  glm::vec3 centre{0.0f};  // of the bounding sphere, tile-relative
  float radius = 0.0f;
  std::string base_texture;  // file names as the tile gives them; may be empty
  std::string micro_texture;
};

struct TerrainTileMesh {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  uint32_t samples = 0;   // per side of the tile
  float sample_size = 0;  // metres between samples
  std::vector<TerrainVertex> vertices;
  // The same for every tile of a sample and patch grid, so shared by the meshes a builder makes.
  std::shared_ptr<const std::vector<uint32_t>> indices;
  std::vector<TerrainPatch> patches;        // row by row from the north edge, west to east
  std::vector<TerrainPatchUv> patch_uvs;    // one per patch
  std::vector<WaterVertex> water_vertices;  // six per water patch
  std::vector<SurfaceVertex> surface_vertices;
  std::vector<uint32_t> surface_indices;
  std::string error;

  TerrainTileMesh() = default;
  TerrainTileMesh(TerrainTileMesh&&) noexcept = default;
  TerrainTileMesh& operator=(TerrainTileMesh&&) noexcept = default;
  TerrainTileMesh(const TerrainTileMesh&) = delete;
  TerrainTileMesh& operator=(const TerrainTileMesh&) = delete;
};

// Heights of a tile's samples, reaching one row and column into the south, east and south-east
// neighbours. A neighbour counts only when it has no error and the tile's own sample count;
// without it the tile's own edge samples are repeated.
class TileHeights {
 public:
  TileHeights(const formats::TerrainTile& own, const formats::TerrainTile* east,
              const formats::TerrainTile* south, const formats::TerrainTile* south_east);

  // Row from the north edge, column from the west edge; negative indices count as 0.
  float height_at(int64_t row, int64_t column) const;

 private:
  const formats::TerrainTile& own_;
  const formats::TerrainTile* east_;
  const formats::TerrainTile* south_;
  const formats::TerrainTile* south_east_;
};

// The water level at (a, b) patches from the tile's west and north edges, from the tile's four
// levels in file order. Unequal levels extrapolate past the tile's far edges, as content expects.
float water_level(const std::array<float, 4>& levels, float a, float b);

// What the shaders make of the mesh's vertex at index: its place from the tile's centre (y the
// height) and its unit normal.
glm::vec3 terrain_vertex_position(const TerrainTileMesh& mesh, uint32_t index);
glm::vec3 terrain_vertex_normal(const TerrainVertex& vertex);

inline constexpr const char* patch_grid_error = "Terrain patch grid does not divide the sample grid.";

// Builds tile meshes into buffers that outlive each build: a mesh handed back in keeps its
// capacity and the height scratch stays, so a task that builds tile after tile sizes its memory
// once instead of faulting in fresh pages for every tile.
class TerrainMeshBuilder {
 public:
  TerrainMeshBuilder();
  ~TerrainMeshBuilder();
  TerrainMeshBuilder(TerrainMeshBuilder&&) noexcept;
  TerrainMeshBuilder& operator=(TerrainMeshBuilder&&) noexcept;

  // Replaces everything in mesh; the result equals build_terrain_tile_mesh's.
  void build(const std::shared_ptr<const core::Vfs>& vfs, const core::VirtualPath& tiles_folder,
             int32_t tile_x, int32_t tile_z, TerrainTileMesh& mesh);
  void build(const formats::TerrainTile& tile, const formats::TerrainTile* east,
             const formats::TerrainTile* south, const formats::TerrainTile* south_east,
             TerrainTileMesh& mesh);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the tile (x, z) and its south, east and south-east neighbours from the folder.
TerrainTileMesh build_terrain_tile_mesh(const std::shared_ptr<const core::Vfs>& vfs,
                                        const core::VirtualPath& tiles_folder, int32_t tile_x,
                                        int32_t tile_z);
// The same from tiles already read; a null neighbour is missing.
TerrainTileMesh build_terrain_tile_mesh(const formats::TerrainTile& tile, const formats::TerrainTile* east,
                                        const formats::TerrainTile* south,
                                        const formats::TerrainTile* south_east);

}  // namespace tarvelo::renderer
