// The route streamer: a long drive over a script-written route on the background queue, and the
// order, bounds and failures of its tasks with a queue that runs them only when told.

#include "tarvelo/renderer/terrain/route_streamer.h"

#include "built_route.h"
#include "held_tasks.h"
#include "route_fixture.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/test_support/compressed_simis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::HeldTasks;
using testing::vpath;
using Tile = std::pair<int, int>;

std::set<Tile> tiles_of(const std::vector<LoadedObject>& objects) {
  std::set<Tile> tiles;
  for (const LoadedObject& o : objects) tiles.insert({o.world_tile_x, o.world_tile_z});
  return tiles;
}

std::string static_object(int uid, const std::string& shape, double x, double z) {
  return "Static ( UiD ( " + std::to_string(uid) + " ) FileName ( " + shape + " ) Position ( " +
         std::to_string(x) + " 2 " + std::to_string(z) + " ) QDirection ( 0 0 0 1 ) )\r\n";
}

TEST(RouteStreamer, LongDriveKeepsTheSquareAroundTheCameraAndLoadsEachModelOnce) {
  ContentFolder folder;
  testing::write_route_fixture(folder, "drive");
  auto vfs = folder.mount();
  RouteStreamer streamer(vfs, vpath("ROUTES/DRIVE"), {0, 0, 0, 0, 0}, 1);
  std::map<std::string, int> loads;  // model key → times it arrived

  auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      streamer.set_max_model_tasks(4);
      streamer.poll();
      for (StreamedModelAsset& m : streamer.take_finished_models()) ++loads[m.path.key];
      const StreamerStatistics st = streamer.statistics();
      if (st.loading_tiles == 0 && st.model_requests == 0) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  auto square = [](int cx) {
    std::set<Tile> tiles;
    for (int z = -1; z <= 1; ++z)
      for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, 39); ++x) tiles.insert({x, z});
    return tiles;
  };

  for (int x = 0; x < 40; ++x) {
    streamer.update({x, 0, 300.0, 5.0, -200.0});
    ASSERT_TRUE(settle()) << "tile " << x;
    const std::vector<LoadedObject>& objects = streamer.loaded_objects();
    ASSERT_EQ(tiles_of(objects), square(x)) << "tile " << x;
    // The shared shape, the tile's own shape, a car spawner and a transfer; no incomplete forest.
    EXPECT_EQ(objects.size(), 4 * square(x).size());
  }
  EXPECT_EQ(loads["routes/drive/shapes/shared.s"], 1);
  int own = 0;
  for (const auto& [key, times] : loads) {
    EXPECT_EQ(times, 1) << key;
    if (key.find("/own") != std::string::npos) ++own;
  }
  EXPECT_EQ(own, 120);

  // Tile 36 left the square at tile 38; it comes back with an object more: read again, while its
  // models, all requested before, are not.
  folder.write("ROUTES/DRIVE/WORLD/w+000036+000000.w",
               "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\r\n" +
                   static_object(7, "Own36_0.s", 1, 1) + static_object(8, "Shared.s", 2, 2) + ")\r\n");
  vfs->rebuild_index();
  const auto before = loads;
  streamer.update({37, 0, 0.0, 0.0, 0.0});
  ASSERT_TRUE(settle());
  int in_36 = 0;
  for (const LoadedObject& o : streamer.loaded_objects())
    if (o.world_tile_x == 36 && o.world_tile_z == 0) ++in_36;
  EXPECT_EQ(in_36, 2);
  EXPECT_EQ(loads, before);

  const StreamerStatistics st = streamer.statistics();
  EXPECT_EQ(st.wanted_tiles, 9u);
  EXPECT_EQ(st.loaded_tiles, 9u);
  EXPECT_EQ(st.loading_tiles, 0u);
  EXPECT_EQ(st.model_requests, 0u);
  EXPECT_EQ(st.finished_models, 0u);
  EXPECT_EQ(st.objects, streamer.loaded_objects().size());
}

class HeldStreamer : public ::testing::Test {
 protected:
  // Tiles (-1..1, -1..1), each with the shared cube and a cube of its own, and tile (3, 0),
  // whose file names a shape that is missing.
  void SetUp() override {
    folder_.copy_fixture("cube.s", "ROUTES/R/SHAPES/cube.s");
    for (int z = -1; z <= 1; ++z)
      for (int x = -1; x <= 1; ++x) {
        const std::string own = "own" + std::to_string(x + 1) + std::to_string(z + 1) + ".s";
        folder_.copy_fixture("cube.s", "ROUTES/R/SHAPES/" + own);
        testing::add_world(folder_, formats::world_tile_file_name(x, z),
                           static_object(1, "cube.s", 10, 10) + static_object(2, own, -10, 30));
      }
    testing::add_world(folder_, formats::world_tile_file_name(3, 0), static_object(1, "nothing.s", 0, 0));
    vfs_ = folder_.mount();
  }

  ContentFolder folder_;
  std::shared_ptr<core::Vfs> vfs_;
  HeldTasks tasks_;
};

TEST_F(HeldStreamer, NothingWaitsForATaskAndTilesArriveRowByRow) {
  RouteStreamer streamer(vfs_, vpath("ROUTES/R"), {0, 0, 0, 0, 0}, 1, &tasks_);
  streamer.update({0, 0, 0, 0, 0});
  streamer.poll();
  EXPECT_EQ(tasks_.waiting(), 9u);
  EXPECT_EQ(streamer.statistics().loading_tiles, 9u);
  EXPECT_TRUE(streamer.loaded_objects().empty());

  // Visited z outer, x inner; each result arrives at the poll after its task ran.
  std::set<Tile> loaded;
  for (int z = -1; z <= 1; ++z)
    for (int x = -1; x <= 1; ++x) {
      ASSERT_TRUE(tasks_.run_next());
      streamer.poll();
      loaded.insert({x, z});
      EXPECT_EQ(tiles_of(streamer.loaded_objects()), loaded);
    }

  // Ten distinct models are requested: four run, the rest wait; then one at a time.
  StreamerStatistics st = streamer.statistics();
  EXPECT_EQ(st.model_requests, 10u);
  EXPECT_EQ(tasks_.waiting(), 4u);
  streamer.set_max_model_tasks(0);
  tasks_.run_all();
  streamer.poll();
  EXPECT_EQ(streamer.take_finished_models().size(), 4u);
  EXPECT_EQ(tasks_.waiting(), 1u);
  EXPECT_EQ(streamer.statistics().model_requests, 6u);

  tasks_.run_all();  // the streamer waits for its tasks when it goes

  // A task that never ran, like one that threw, leaves its tile loaded and empty.
  RouteStreamer dropped(vfs_, vpath("ROUTES/R"), {0, 0, 0, 0, 0}, 0, &tasks_);
  dropped.update({3, 0, 0, 0, 0});
  tasks_.drop_next();
  EXPECT_NO_THROW(dropped.poll());
  st = dropped.statistics();
  EXPECT_EQ(st.loaded_tiles, 1u);
  EXPECT_EQ(st.objects, 0u);
}

TEST_F(HeldStreamer, SquareOriginAndGeneration) {
  RouteStreamer streamer(vfs_, vpath("ROUTES/R"), {0, 0, 0, 0, 0}, -3, &tasks_);
  streamer.update({1, 1, 0, 0, 0});
  streamer.update({1, 1, 500, 0, 500});  // the same tile: nothing new
  EXPECT_EQ(tasks_.posted(), 1u);
  tasks_.run_all();
  streamer.poll();
  const std::vector<LoadedObject> first = streamer.loaded_objects();
  const uint64_t generation = streamer.generation();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(tiles_of(first), (std::set<Tile>{{1, 1}}));
  EXPECT_FLOAT_EQ(first[0].transform[3].x, 2048 + 10);
  EXPECT_FLOAT_EQ(first[0].transform[3].z, 2048 + 10);
  streamer.loaded_objects();
  EXPECT_EQ(streamer.generation(), generation);

  streamer.set_origin({1, 1, 100, 2, -50});
  const std::vector<LoadedObject>& moved = streamer.loaded_objects();
  EXPECT_EQ(streamer.generation(), generation + 1);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].model_path, first[0].model_path);
  EXPECT_FLOAT_EQ(moved[0].transform[3].x, 10 - 100);
  EXPECT_FLOAT_EQ(moved[0].transform[3].y, 0);
  EXPECT_FLOAT_EQ(moved[0].transform[3].z, 10 + 50);
  tasks_.run_all();
}

TEST(RouteStreamer, ObjectsWithoutShapeFiles) {
  ContentFolder folder;
  testing::add_world(folder, "w+000000+000000.w",
                     "CarSpawner ( UiD ( 1 ) Position ( 0 0 0 ) )\r\n"
                     "Forest ( UiD ( 2 ) TreeTexture ( t.ace ) Position ( 0 0 0 ) )\r\n"
                     "Transfer ( UiD ( 3 ) FileName ( mark.ace ) Position ( 0 0 0 ) )\r\n"
                     "Static ( UiD ( 4 ) FileName ( missing.s ) Position ( 0 0 0 ) )\r\n");
  folder.write("ROUTES/R/WORLD/wbad.w", "not a tile");
  HeldTasks tasks;
  RouteStreamer streamer(folder.mount(), vpath("ROUTES/R"), {0, 0, 0, 0, 0}, 1, &tasks);
  streamer.update({0, 0, 0, 0, 0});
  EXPECT_EQ(tasks.posted(), 1u);
  tasks.run_all();
  streamer.poll();
  const std::vector<LoadedObject>& objects = streamer.loaded_objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].kind, formats::kWorldCarSpawner);
  EXPECT_TRUE(objects[0].model_path.text.empty());
  EXPECT_EQ(objects[1].kind, formats::kWorldTransfer);
  EXPECT_EQ(objects[1].model_path.text, "ROUTES/R/WORLD/w+000000+000000.3.transfer");
  EXPECT_EQ(streamer.statistics().model_requests, 1u);  // the transfer only
  tasks.run_all();
}

// A tile that cannot be read is loaded as far as the loading goes, but it is no ready tile, has no
// objects, and is handed out to be told once each time it is read.
TEST(RouteStreamer, ATileThatCannotBeReadIsToldAndNotCountedAsReady) {
  ContentFolder folder;
  testing::add_world(folder, "w+000000+000000.w", "CarSpawner ( UiD ( 1 ) Position ( 0 0 0 ) )\r\n");
  folder.write("ROUTES/R/WORLD/w+000001+000000.w", tarvelo::test_support::compressed_binary_world_tile());
  HeldTasks tasks;
  RouteStreamer streamer(folder.mount(), vpath("ROUTES/R"), {0, 0, 0, 0, 0}, 1, &tasks);
  streamer.update({0, 0, 0, 0, 0});
  tasks.run_all();
  streamer.poll();
  const StreamerStatistics st = streamer.statistics();
  EXPECT_EQ(st.wanted_tiles, 2u);
  EXPECT_EQ(st.loading_tiles, 0u);
  EXPECT_EQ(st.failed_tiles, 1u);
  EXPECT_EQ(tiles_of(streamer.loaded_objects()), (std::set<Tile>{{0, 0}}));
  const std::vector<formats::UnreadableWorldTile> told = streamer.take_unreadable_tiles();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text(),
            "world tile w+000001+000000.w cannot be read: binary SIMIS file; only text files can be read");
  EXPECT_TRUE(streamer.take_unreadable_tiles().empty());
  tasks.run_all();
}

}  // namespace
}  // namespace tarvelo::renderer
