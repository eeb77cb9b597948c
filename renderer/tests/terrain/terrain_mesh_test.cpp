// Terrain tile meshes: the patch grid, heights across the edges to the neighbours (against the
// forest builders' terrain sampler and a plain interpolation), and the water geometry.

#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include "route_fixture.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;

formats::TerrainTile flat_tile(uint32_t samples, uint32_t patches, uint16_t raw = 0) {
  formats::TerrainTile t;
  t.sample_count = samples;
  t.sample_scale = 1;
  t.sample_size = 8;
  t.heights.assign(size_t(samples) * samples, raw);
  t.patch_grid = patches;
  t.patches.resize(size_t(patches) * patches);
  return t;
}

TEST(TerrainMesh, PatchGridOfTheSampleGrid) {
  formats::TerrainTile tile = flat_tile(256, 16);
  tile.shaders = {{"A", {"a.ace", "m.ace"}}, {"B", {"b.ace"}}};
  tile.patches[1].shader_index = 1;
  tile.patches[2].shader_index = 7;
  const TerrainTileMesh mesh = build_terrain_tile_mesh(tile, nullptr, nullptr, nullptr);
  ASSERT_EQ(mesh.error, "");
  ASSERT_EQ(mesh.patches.size(), 256u);
  EXPECT_EQ(mesh.vertices.size(), 257u * 257);
  ASSERT_TRUE(mesh.indices);
  EXPECT_EQ(mesh.indices->size(), 256u * 1536);
  for (size_t p = 0; p < mesh.patches.size(); ++p) {
    EXPECT_EQ(mesh.patches[p].index_count, 1536u);
    EXPECT_EQ(mesh.patches[p].first_index, p * 1536);
  }
  // Patch 17's cells index the grid from its north-west vertex (row 16, column 16); its texture
  // steps start there.
  EXPECT_EQ((*mesh.indices)[17 * 1536], 16u * 257 + 16);
  EXPECT_EQ((*mesh.indices)[17 * 1536 + 1], 17u * 257 + 16);
  EXPECT_EQ(mesh.patch_uvs[17].first_sample, glm::vec2(16, 16));
  EXPECT_EQ(terrain_vertex_position(mesh, 257 * 16 + 16), glm::vec3(-1024 + 128, 0, 1024 - 128));
  EXPECT_EQ(mesh.patches[0].base_texture, "a.ace");
  EXPECT_EQ(mesh.patches[0].micro_texture, "m.ace");
  EXPECT_EQ(mesh.patches[1].base_texture, "b.ace");
  EXPECT_EQ(mesh.patches[1].micro_texture, "");
  EXPECT_EQ(mesh.patches[2].base_texture, "");
  // Patch 17 (row 1, column 1) covers 128 m to 256 m from the north-west corner.
  EXPECT_FLOAT_EQ(mesh.patches[17].centre.x, -1024 + 192);
  EXPECT_FLOAT_EQ(mesh.patches[17].centre.z, 1024 - 192);
  EXPECT_FLOAT_EQ(mesh.patches[17].radius, std::sqrt(2.0f) * 64);
  EXPECT_TRUE(mesh.water_vertices.empty());

  for (uint32_t patches : {20u, 0u}) {
    formats::TerrainTile odd = flat_tile(256, patches);
    EXPECT_EQ(build_terrain_tile_mesh(odd, nullptr, nullptr, nullptr).error,
              "Terrain patch grid does not divide the sample grid.");
  }
  // A grid of no samples has no edge to repeat.
  const TerrainTileMesh empty = build_terrain_tile_mesh(flat_tile(0, 4), nullptr, nullptr, nullptr);
  EXPECT_EQ(empty.error, "Terrain tile has no valid sample grid.");
  EXPECT_TRUE(empty.vertices.empty() && !empty.indices);
}

TEST(TerrainMesh, HeightsReachIntoUsableNeighboursOnly) {
  formats::TerrainTile own = flat_tile(4, 1), east = flat_tile(4, 1, 20), south = flat_tile(4, 1, 30),
                       south_east = flat_tile(4, 1, 40), other = flat_tile(8, 1, 50);
  for (size_t i = 0; i < own.heights.size(); ++i) own.heights[i] = uint16_t(i);
  own.sample_floor = 100;  // each tile's own floor and scale
  east.sample_scale = 2;
  struct Case {
    int64_t row, column;
    float with, without, other_east;
  } cases[] = {
      {-1, -3, 100, 100, 100},  // negative counts as 0
      {2, 1, 109, 109, 109},   {1, 4, 40, 107, 107}, {2, 5, 40, 111, 111},
      {4, 2, 30, 114, 114},    {4, 4, 40, 115, 115},
  };
  const TileHeights with(own, &east, &south, &south_east);
  const TileHeights without(own, nullptr, nullptr, nullptr);
  const TileHeights other_grid(own, &other, &south, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column));
    EXPECT_EQ(with.height_at(c.row, c.column), c.with);
    EXPECT_EQ(without.height_at(c.row, c.column), c.without);
    if (c.row < 4) {
      EXPECT_EQ(other_grid.height_at(c.row, c.column), c.other_east);
    }
  }
}

// The height of the mesh's own triangles over a point of the tile.
float mesh_height(const TerrainTileMesh& mesh, uint32_t patches, uint32_t per_patch, float spacing, float x,
                  float z) {
  const float h = float(patches * per_patch) * spacing / 2, side = float(per_patch) * spacing;
  const uint32_t i = std::min(uint32_t((h - z) / side), patches - 1),
                 j = std::min(uint32_t((x + h) / side), patches - 1);
  const TerrainPatch& patch = mesh.patches[i * patches + j];
  const uint32_t t = std::min(uint32_t((h - z) / spacing) - i * per_patch, per_patch - 1);
  const uint32_t k = std::min(uint32_t((x + h) / spacing) - j * per_patch, per_patch - 1);
  const uint32_t first = patch.first_index + 6 * (t * per_patch + k);
  const std::vector<uint32_t>& indices = *mesh.indices;
  for (uint32_t tri = 0; tri < 2; ++tri) {
    const glm::vec3 a = terrain_vertex_position(mesh, indices[first + 3 * tri]);
    const glm::vec3 b = terrain_vertex_position(mesh, indices[first + 3 * tri + 1]);
    const glm::vec3 c = terrain_vertex_position(mesh, indices[first + 3 * tri + 2]);
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    const float wc = 1 - wa - wb;
    if (wa >= -1e-4f && wb >= -1e-4f && wc >= -1e-4f) return wa * a.y + wb * b.y + wc * c.y;
  }
  return NAN;
}

// A point's height between four samples, cut along the diagonal through (r0, c0) when r0 and c0
// have the same parity, else along the other.
float cell_height(const std::function<float(int, int)>& sample, float spacing, float half, float x, float z) {
  const float c = (half + x) / spacing, r = (half - z) / spacing;
  const int c0 = int(std::floor(c)), r0 = int(std::floor(r));
  const float fx = c - float(c0), fz = r - float(r0);
  const float h00 = sample(r0, c0), h01 = sample(r0, c0 + 1), h10 = sample(r0 + 1, c0),
              h11 = sample(r0 + 1, c0 + 1);
  if (c0 % 2 == r0 % 2)
    return fx >= fz ? h00 + (h01 - h00) * fx + (h11 - h01) * fz : h00 + (h10 - h00) * fz + (h11 - h10) * fx;
  return fx + fz <= 1 ? h00 + (h01 - h00) * fx + (h10 - h00) * fz
                      : h11 + (h10 - h11) * (1 - fx) + (h01 - h11) * (1 - fz);
}

TEST(TerrainMesh, TrianglesFollowTheHeightsAcrossSouthAndEastEdges) {
  ContentFolder folder;
  testing::write_route_fixture(folder, "mesh");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();
  const core::VirtualPath tiles = vpath("ROUTES/MESH/TILES");
  TerrainSampler sampler(vfs, tiles);
  std::mt19937 random(1000);
  std::uniform_real_distribution<float> anywhere(-1024, 1024), edge(1024 - 16, 1024);

  // With neighbours, as the terrain sampler reads them.
  const TerrainTileMesh with = build_terrain_tile_mesh(vfs, tiles, 0, 0);
  ASSERT_EQ(with.error, "");
  // Without: tile (5, 5) has no south tile and an east tile of 128 samples.
  const TerrainTileMesh without = build_terrain_tile_mesh(vfs, tiles, 5, 5);
  ASSERT_EQ(without.error, "");
  const formats::TerrainTile own = formats::read_terrain_tile(*vfs, tiles, 5, 5);
  auto own_sample = [&](int r, int c) {
    r = std::min(r, 255);
    c = std::min(c, 255);
    return float(own.heights[size_t(r) * 256 + size_t(c)]) * own.sample_scale + own.sample_floor;
  };

  for (int n = 0; n < 1000; ++n) {
    // A third anywhere, a third near the east edge, a third near the south edge.
    float x = anywhere(random), z = anywhere(random);
    if (n % 3 == 1) x = edge(random);
    if (n % 3 == 2) z = -edge(random);
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
    EXPECT_NEAR(mesh_height(with, 16, 16, 8, x, z), *sampler.height_at(0, 0, x, z), 2e-3);
    EXPECT_NEAR(mesh_height(without, 16, 16, 8, x, z), cell_height(own_sample, 8, 1024, x, z), 2e-3);
  }

  // The south edge of the southernmost patches is the south tile's first row (its last vertex,
  // past the east edge too, is the south-east tile's).
  const formats::TerrainTile south = formats::read_terrain_tile(*vfs, tiles, 0, -1);
  const size_t last_row = 256 * 257;
  for (size_t k = 240; k < 256; ++k) {
    const float expected = float(south.heights[k]) * south.sample_scale + south.sample_floor;
    EXPECT_FLOAT_EQ(with.vertices[last_row + k].height, expected) << k;
  }

  // Normals as the central differences of the heights give them, to what 16 bits keep.
  const TileHeights heights(own, nullptr, nullptr, nullptr);
  for (const auto& [r, c] : {std::pair{0, 0}, std::pair{17, 200}, std::pair{255, 128}, std::pair{256, 256}}) {
    const float gx = -(heights.height_at(r, c + 1) - heights.height_at(r, c - 1)) / 16;
    const float gz = (heights.height_at(r + 1, c) - heights.height_at(r - 1, c)) / 16;
    const glm::vec3 normal = terrain_vertex_normal(without.vertices[size_t(r) * 257 + size_t(c)]);
    const glm::vec3 expected = glm::normalize(glm::vec3(gx, 1, gz));
    EXPECT_LT(glm::length(normal - expected), 1e-4f) << r << ", " << c;
  }
}

TEST(TerrainMesh, WaterLevelsQuadsAndSurfaces) {
  const std::array<float, 4> equal{10, 10, 10, 10}, unequal{0, 4, 16, 8};
  struct Case {
    std::array<float, 4> levels;
    float a, b, level;
  } cases[] = {{equal, 0, 0, 10},
               {equal, 7.5f, 16, 10},
               {unequal, 0, 0, 16},
               {unequal, 8, 4, 25.5f},
               {unequal, 16, 16, 52}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(water_level(c.levels, c.a, c.b), c.level) << c.a << ", " << c.b;

  ContentFolder folder;
  testing::write_route_fixture(folder, "water");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();
  const core::VirtualPath tiles = vpath("ROUTES/WATER/TILES");
  const TerrainTileMesh a = build_terrain_tile_mesh(vfs, tiles, 0, 0);
  const TerrainTileMesh b = build_terrain_tile_mesh(vfs, tiles, 1, 0);
  ASSERT_EQ(a.error + b.error, "");
  ASSERT_EQ(a.water_vertices.size(), 12u);
  EXPECT_EQ(b.water_vertices.size(), 30u);
  for (const WaterVertex& v : a.water_vertices) EXPECT_FLOAT_EQ(v.position.y, 10);
  // Patch 5 (row 1, column 1): 512 m patches; corners 0, 1, 2, 0, 2, 3.
  const WaterVertex* quad = &a.water_vertices[6];
  EXPECT_EQ(quad[0].position, glm::vec3(-512, 10, 512));
  EXPECT_EQ(quad[1].position, glm::vec3(0, 10, 512));
  EXPECT_EQ(quad[2].position, glm::vec3(0, 10, 0));
  EXPECT_EQ(quad[5].position, glm::vec3(-512, 10, 0));
  EXPECT_EQ(quad[2].corner, glm::vec2(1, 1));
  EXPECT_EQ(quad[4].patch_corner, glm::vec2(-512, 512));

  // Ground at 5 m under water at 10 m: two surfaces of 5 × 5 vertices, 5 m deep.
  ASSERT_EQ(a.surface_vertices.size(), 50u);
  EXPECT_EQ(a.surface_indices.size(), 2u * 96);
  for (const SurfaceVertex& v : a.surface_vertices) {
    EXPECT_FLOAT_EQ(v.position.y, 10);
    EXPECT_FLOAT_EQ(v.depth, 5);
  }
  // Tile (1, 0)'s first patch is a hill above the water: quads, but no surface of its own.
  EXPECT_EQ(b.surface_vertices.size(), 4u * 25);
  EXPECT_EQ(b.surface_vertices.front().position.x, -1024 + 512);
}

template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

void expect_same_mesh(const TerrainTileMesh& a, const TerrainTileMesh& b) {
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.tile_x, b.tile_x);
  EXPECT_EQ(a.tile_z, b.tile_z);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.sample_size, b.sample_size);
  EXPECT_TRUE(same_bytes(a.vertices, b.vertices));
  ASSERT_EQ(bool(a.indices), bool(b.indices));
  if (a.indices) {
    EXPECT_TRUE(same_bytes(*a.indices, *b.indices));
  }
  EXPECT_TRUE(same_bytes(a.patch_uvs, b.patch_uvs));
  EXPECT_TRUE(same_bytes(a.water_vertices, b.water_vertices));
  EXPECT_TRUE(same_bytes(a.surface_vertices, b.surface_vertices));
  EXPECT_TRUE(same_bytes(a.surface_indices, b.surface_indices));
  ASSERT_EQ(a.patches.size(), b.patches.size());
  for (size_t p = 0; p < a.patches.size(); ++p) {
    EXPECT_EQ(a.patches[p].first_index, b.patches[p].first_index);
    EXPECT_EQ(a.patches[p].centre, b.patches[p].centre);
    EXPECT_EQ(a.patches[p].radius, b.patches[p].radius);
    EXPECT_EQ(a.patches[p].base_texture, b.patches[p].base_texture);
    EXPECT_EQ(a.patches[p].micro_texture, b.patches[p].micro_texture);
  }
}

// A builder that keeps its buffers leaves nothing of the previous tile in the next: water after
// dry ground, a missing tile, another patch grid, textures that change between tiles.
TEST(TerrainMesh, BuildingIntoAKeptMeshGivesTheFreshMesh) {
  ContentFolder water, mesh;
  testing::write_route_fixture(water, "water");
  testing::write_route_fixture(mesh, "mesh");
  const std::shared_ptr<const core::Vfs> wet = water.mount(), dry = mesh.mount();
  struct Step {
    const std::shared_ptr<const core::Vfs>* vfs;
    const char* folder;
    int32_t x, z;
  } steps[] = {{&wet, "ROUTES/WATER/TILES", 1, 0}, {&dry, "ROUTES/MESH/TILES", 0, 0},
               {&dry, "ROUTES/MESH/TILES", 9, 9},  {&wet, "ROUTES/WATER/TILES", 0, 0},
               {&dry, "ROUTES/MESH/TILES", 5, 5},  {&wet, "ROUTES/WATER/TILES", 1, 0}};
  TerrainMeshBuilder builder;
  TerrainTileMesh kept;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.folder) + " " + std::to_string(step.x) + ", " + std::to_string(step.z));
    builder.build(*step.vfs, vpath(step.folder), step.x, step.z, kept);
    expect_same_mesh(kept, build_terrain_tile_mesh(*step.vfs, vpath(step.folder), step.x, step.z));
  }
  // Tiles of one sample and patch grid share their index list.
  builder.build(dry, vpath("ROUTES/MESH/TILES"), 5, 5, kept);
  const std::shared_ptr<const std::vector<uint32_t>> shared = kept.indices;
  builder.build(dry, vpath("ROUTES/MESH/TILES"), 0, 0, kept);
  EXPECT_EQ(kept.indices, shared);
  formats::TerrainTile coarse = flat_tile(256, 8, 300);
  coarse.shaders = {{"A", {"a.ace"}}};
  builder.build(coarse, nullptr, nullptr, nullptr, kept);
  expect_same_mesh(kept, build_terrain_tile_mesh(coarse, nullptr, nullptr, nullptr));
}

// The builder keeps the edges of tiles it read for the tiles beside them: the mesh stays the one
// built from whole tiles, and a neighbour damaged since is seen once the index is published again.
TEST(TerrainMesh, KeptNeighbourEdgesGiveTheMeshOfWholeTiles) {
  ContentFolder folder;
  testing::write_route_fixture(folder, "mesh");
  const std::shared_ptr<core::Vfs> vfs = folder.mount();
  const core::VirtualPath tiles = vpath("ROUTES/MESH/TILES");
  const auto whole_tiles_mesh = [&] {
    const formats::TerrainTile own = formats::read_terrain_tile(*vfs, tiles, 0, 0),
                               east = formats::read_terrain_tile(*vfs, tiles, 1, 0),
                               south = formats::read_terrain_tile(*vfs, tiles, 0, -1),
                               south_east = formats::read_terrain_tile(*vfs, tiles, 1, -1);
    return build_terrain_tile_mesh(own, &east, &south, &south_east);
  };
  TerrainMeshBuilder builder;
  TerrainTileMesh kept;
  // The second build of (0, 0) takes every neighbour's edges from the builder; (1, 0) in between
  // is read whole and its edges replace the kept ones.
  for (const auto& [x, z] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 0}}) {
    builder.build(vfs, tiles, x, z, kept);
    if (x == 0) expect_same_mesh(kept, whole_tiles_mesh());
  }
  const std::vector<TerrainVertex> before = kept.vertices;
  // The east neighbour's heights cut short and the south one gone: both count as missing.
  folder.write("ROUTES/MESH/TILES/" + formats::terrain_tile_name(1, 0) + "_y.raw", std::string(100, '\0'));
  folder.remove("ROUTES/MESH/TILES/" + formats::terrain_tile_name(0, -1) + ".t");
  vfs->rebuild_index();
  builder.build(vfs, tiles, 0, 0, kept);
  expect_same_mesh(kept, whole_tiles_mesh());
  expect_same_mesh(kept, build_terrain_tile_mesh(vfs, tiles, 0, 0));
  EXPECT_FALSE(same_bytes(kept.vertices, before));
}

}  // namespace
}  // namespace tarvelo::renderer
