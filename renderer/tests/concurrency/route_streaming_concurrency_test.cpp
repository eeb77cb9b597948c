// The route streamer and terrain meshes on the background queue: tile, model and mesh tasks run
// while the main thread polls and moves; run under ThreadSanitizer in the sanitizer tree.

#include "../built_route.h"
#include "../route_fixture.h"

#include "tarvelo/formats/world/world_tile_name.h"
#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;

TEST(RouteStreamingConcurrency, TilesModelsAndMeshesWhileTheCameraMoves) {
  ContentFolder folder;
  testing::add_terrain(folder);
  testing::write_route_fixture(folder, "mesh");
  folder.copy_fixture("cube.s", "ROUTES/R/SHAPES/cube.s");
  // One world file for each tile the camera visits below, x from -2 to 2.
  for (int x = -2; x <= 2; ++x)
    testing::add_world(folder, formats::world_tile_file_name(x, 0),
                       "Static ( UiD ( 1 ) FileName ( cube.s ) Position ( 1 2 3 ) )\r\n"
                       "Transfer ( UiD ( 2 ) FileName ( t.ace ) Position ( 0 0 0 ) )\r\n");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  std::vector<std::future<TerrainTileMesh>> meshes;
  // Eight builds of just two tiles, x 0 and 1, so the same files are read by several tasks at
  // once. Each task holds its own reference to the file system.
  for (int i = 0; i < 8; ++i)
    meshes.push_back(start_task<TerrainTileMesh>(background_tasks(), [vfs, i] {
      return build_terrain_tile_mesh(vfs, vpath("ROUTES/MESH/TILES"), i % 2, 0);
    }));

  RouteStreamer streamer(vfs, vpath("ROUTES/R"), {}, 1);
  size_t models = 0;
  // One deadline covers both the moving and the draining loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int step = 0; step < 40 && std::chrono::steady_clock::now() < deadline; ++step) {
    // The tile runs from -2 to 2 and then jumps back, 2 to -2 between steps 4 and 5, so loads are
    // often still under way when the camera has left.
    streamer.update({step % 5 - 2, 0, 0, 0, 0});
    streamer.set_origin({0, 0, double(step), 0, 0});
    streamer.poll();
    models += streamer.take_finished_models().size();
    streamer.loaded_objects();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Finished tiles can bring new model requests, so the loop ends only when both counts are zero
  // together.
  while (streamer.statistics().model_requests + streamer.statistics().loading_tiles > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    streamer.poll();
    models += streamer.take_finished_models().size();
  }
  // Only a lower bound, as how many models finish depends on timing.
  EXPECT_GE(models, 1u);
  // Fetching the result waits for the task, so no mesh build is still reading when the folder is
  // removed.
  for (std::future<TerrainTileMesh>& m : meshes) EXPECT_EQ(m.get().error, "");
}

}  // namespace
}  // namespace tarvelo::renderer
