// A 256-sample terrain tile turned into its mesh (reading the tile and its three neighbours, as
// a tile task does) beside reading the tile alone with the terrain reader, in the same run.
// Aim: the mesh within three times the read.
#include <benchmark/benchmark.h>

#include "bench_route_fixture.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"

namespace {

using namespace tarvelo;

const std::shared_ptr<core::Vfs>& vfs() {
  static const std::shared_ptr<core::Vfs> v = bench::route_fixture("bench");
  return v;
}

const core::VirtualPath& tiles() {
  static const core::VirtualPath p = *core::VirtualPath::parse("ROUTES/BENCH/TILES");
  return p;
}

void BM_ReadTerrainTile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(formats::read_terrain_tile(*vfs(), tiles(), 0, 0));
}
BENCHMARK(BM_ReadTerrainTile)->Unit(benchmark::kMillisecond);

void BM_BuildTerrainTileMesh(benchmark::State& state) {
  const std::shared_ptr<const core::Vfs> shared = vfs();
  // As a tile task builds: one builder and a mesh handed back after its upload.
  renderer::TerrainMeshBuilder builder;
  renderer::TerrainTileMesh mesh;
  for (auto _ : state) {
    builder.build(shared, tiles(), 0, 0, mesh);
    if (!mesh.error.empty()) state.SkipWithError(mesh.error.c_str());
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_BuildTerrainTileMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
