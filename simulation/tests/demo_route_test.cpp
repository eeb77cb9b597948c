// The demo route whole, as demo/make_demo_root.py writes it: its network loads clean, moves and
// the look-ahead run the lines through the passing loop, and the speed limits are the route's.
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvelo::simulation {
namespace {

// The scratch copy of the route is made once for all the tests, but each test opens it anew with
// its own file system and network. Junctions set in one test therefore do not reach the next.
class DemoRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new demo::ScratchDemoRoot("simulation-demo-route");
    ASSERT_TRUE(root_->ok());
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override { open(root_->root()); }

  // Mounts the root before loading, as the network is read through vfs_. If loading fails, net_ is
  // null and error_ says why, so the tests assert net_ before using it. A test may call this again
  // to replace what SetUp() opened.
  void open(const std::filesystem::path& root) {
    vfs_ = std::make_unique<core::Vfs>();
    core::mount_installation(*vfs_, root, core::read_vfs_config(root));
    net_ = load_track_network(*vfs_, folder(), &error_);
  }

  // The parsed result is dereferenced unchecked, which holds because the text is a constant, valid
  // path.
  static core::VirtualPath folder() { return *core::VirtualPath::parse("ROUTES/Demo"); }

  static demo::ScratchDemoRoot* root_;
  std::unique_ptr<core::Vfs> vfs_;
  std::unique_ptr<TrackNetwork> net_;
  std::string error_;
};

demo::ScratchDemoRoot* DemoRoute::root_ = nullptr;

TEST_F(DemoRoute, LoadsWithoutIssues) {
  ASSERT_TRUE(net_) << error_;
  EXPECT_TRUE(net_->issues().empty());
  EXPECT_EQ(net_->nodes().size(), 13u);
  EXPECT_EQ(net_->junctions().size(), 3u);
}

TEST_F(DemoRoute, MovesRunTheMainLineOrTheLoopAsTheJunctionsAreSet) {
  ASSERT_TRUE(net_) << error_;
  TrackTraveller main(*net_, 2, 0, true);
  // 5000 is more than the line has, so the move ends at the end of the track after 1800 and not
  // for want of distance.
  const MoveResult along = main.move(5000, JunctionMode::plain, kNoHolder);
  EXPECT_EQ(along.stop, MoveStop::no_way);
  EXPECT_NEAR(along.moved, 1800, 1e-3);
  EXPECT_EQ(main.node, 9u);
  EXPECT_EQ(main.offset, net_->node(9)->length);
  EXPECT_EQ(along.junctions,
            (std::vector<JunctionPass>{{3, true, 0, false}, {6, false, 0, false}, {8, true, 0, false}}));

  ASSERT_TRUE(net_->set_junction(3, 1, kNoHolder));
  // Junction 6 is not set, yet the loop run below reports branch 1 there. It is passed from the
  // branch side, so the branch follows from the track the traveller arrives on.
  ASSERT_TRUE(net_->set_junction(8, 1, kNoHolder));
  TrackTraveller loop(*net_, 2, 0, true);
  const MoveResult round = loop.move(5000, JunctionMode::plain, kNoHolder);
  EXPECT_EQ(round.stop, MoveStop::no_way);
  EXPECT_NEAR(round.moved, 1573.668, 1e-3);
  EXPECT_EQ(loop.node, 11u);
  EXPECT_EQ(round.junctions,
            (std::vector<JunctionPass>{{3, true, 1, false}, {6, false, 1, false}, {8, true, 1, false}}));
}

// The main line and the loop are equally long between their junctions; the main line's path
// must still keep to the main line, where its halt and speed posts are.
TEST_F(DemoRoute, PathsRunTheLinesTheyAreNamedFor) {
  ASSERT_TRUE(net_) << error_;
  std::map<std::string, std::vector<uint32_t>> nodes;
  for (const formats::TrackPath& path : formats::list_route_paths(*vfs_, folder())) {
    std::string error;
    const TracedPath traced = trace_path(*net_, resolve_path(*net_, path, &error));
    // error holds what resolve_path() reported, so a failure shows both the tracing and the
    // resolving message.
    ASSERT_EQ(traced.error, "") << path.name << ": " << error;
    ASSERT_EQ(traced.runs.size(), 1u) << path.name;
    for (const TrackLeg& leg : traced.runs[0].legs) nodes[path.name].push_back(leg.node);
  }
  // A path missing from the route gives an empty list here, as operator[] creates the entry, and
  // the comparison fails.
  EXPECT_EQ(nodes["Demo_Main"], (std::vector<uint32_t>{2, 4, 7, 9}));
  EXPECT_EQ(nodes["Demo_Loop"], (std::vector<uint32_t>{2, 5}));
}

TEST_F(DemoRoute, ATailPassingFacingPointsOwesTheirClearance) {
  ASSERT_TRUE(net_) << error_;
  // Node 2 ends within the 20 moved from 590, so the tail crosses junction 3. In vacate mode that
  // leaves holder 5 owing a clearance of 50 at the junction.
  TrackTraveller tail(*net_, 2, 590, true);
  tail.move(20, JunctionMode::vacate, 5);
  EXPECT_EQ(net_->junction(3)->clearance, (std::map<JunctionHolder, double>{{5, 50.0}}));
}

TEST_F(DemoRoute, LookAheadListsTheItemsOfTheMainLine) {
  ASSERT_TRUE(net_) << error_;
  // Distances count from the starting place and not from the node's start: from offset 20 the 1800
  // of the main line leaves 1780. That is short of the 3000 allowed, so the search stops because
  // the track ends.
  const LookAhead ahead = look_ahead(*net_, 2, 20, true, 3000, {}, 64);
  const std::vector<std::pair<uint32_t, double>> expected = {
      {0, 540}, {1, 636.561}, {2, 766.561}, {3, 966.561}, {4, 1121.561}, {6, 1436.561}, {7, 1580}};
  // The sizes must match before the loop below may index both lists.
  ASSERT_EQ(ahead.items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ahead.items[i].item, expected[i].first) << i;
    EXPECT_NEAR(ahead.items[i].distance, expected[i].second, 1e-3) << i;
  }
  EXPECT_EQ(ahead.stop, LookAheadStop::no_way);
  EXPECT_NEAR(ahead.distance, 1780, 1e-3);
}

TEST_F(DemoRoute, SpeedLimitsAreTheRoutesAndItsPosts) {
  ASSERT_TRUE(net_) << error_;
  const formats::RouteFile route = formats::find_route_file(*vfs_, folder());
  ASSERT_TRUE(route.error.empty()) << route.error;
  const SpeedLimits limits(*net_, route.speed_limit);
  // The limits are in metres per second: 27.7778, 16.6667 and 11.1111 are 100, 60 and 40 km/h.
  EXPECT_EQ(limits.limit_at(2, 100, true, TrainCategory::any), 27.7778f);
  EXPECT_EQ(limits.limit_at(4, 100, true, TrainCategory::any), 16.666668f);
  EXPECT_EQ(limits.limit_at(9, 100, true, TrainCategory::any), 11.111112f);
  EXPECT_EQ(limits.limit_at(7, 100, true, TrainCategory::any), 16.666668f) << "behind node 7 the main line";
  // The limits object is not rebuilt, so the changed answer shows that limit_at() reads the
  // junctions as they stand at the call. Behind node 7 now lies the loop, and the route's own
  // limit applies again.
  ASSERT_TRUE(net_->set_junction(6, 1, kNoHolder));
  EXPECT_EQ(limits.limit_at(7, 100, true, TrainCategory::any), 27.7778f) << "behind node 7 the loop";
}

// The viewer finds the junction a world shape places, to move its blades.
TEST_F(DemoRoute, EveryPointsShapeOfTheWorldTileNamesItsJunction) {
  ASSERT_TRUE(net_) << error_;
  const auto tile = formats::load_world_tile(*vfs_, *folder().join("WORLD/w+000000+000000.w"));
  ASSERT_TRUE(tile.error.empty()) << tile.error;
  size_t points = 0;
  for (const auto& object : tile.objects) {
    if (object.kind != formats::kWorldTrackObj || !object.file_name.string().starts_with("DemoPoints"))
      continue;
    ++points;
    const auto junction = net_->junction_for_shape(tile.tile_x, tile.tile_z, object.uid);
    ASSERT_TRUE(junction) << object.uid;
    // Finding some junction is not enough: its place must agree with the shape's to within 1e-3,
    // which rules out a neighbouring junction.
    const auto pose = net_->node_position(*junction);
    ASSERT_TRUE(pose);
    EXPECT_LT(pose->distance_to({tile.tile_x, tile.tile_z, object.x, object.y, object.z}), 1e-3)
        << object.uid;
  }
  // As many as the network has junctions. Without this count the loop would pass even if no shape
  // matched the name.
  EXPECT_EQ(points, 3u);
}

TEST_F(DemoRoute, LoadFailuresNameWhatCouldNotBeRead) {
  // Works on a copy, because the shared root must stay whole for the other tests.
  const auto no_sections = root_->copy("no-tsection");
  std::filesystem::remove(no_sections / "GLOBAL" / "tsection.dat");
  open(no_sections);
  EXPECT_FALSE(net_);
  EXPECT_EQ(error_, "tsection.dat: Not found: GLOBAL/tsection.dat");

  // A fresh copy that still has its tsection.dat; otherwise loading would stop at that file again
  // and never come to the database.
  const auto no_database = root_->copy("no-tdb");
  std::filesystem::remove(no_database / "ROUTES" / "Demo" / "Demo.tdb");
  open(no_database);
  EXPECT_FALSE(net_);
  EXPECT_EQ(error_, "track database: No .tdb in ROUTES/Demo");
}

// The demo's signal objects resolve: every head finds its item, its type and its script.
TEST_F(DemoRoute, SignalsResolveEveryHead) {
  ASSERT_TRUE(net_) << error_;
  // The configuration is loaded first because reading the scripts needs it. Both are then shared
  // with the signal system.
  auto config = std::make_shared<formats::SignalConfig>(formats::load_signal_config(*vfs_, folder()));
  auto scripts =
      std::make_shared<formats::SignalScriptFile>(formats::load_signal_scripts(*vfs_, folder(), *config));
  const auto tile = formats::load_world_tile(*vfs_, *folder().join("WORLD/w+000000+000000.w"));
  SignalSystem signals(*net_, config, scripts, tile.objects);
  EXPECT_TRUE(signals.messages.empty()) << (signals.messages.empty() ? "" : signals.messages[0]);
  // Guards the two checks below, which would also hold if no head had been found at all.
  EXPECT_GT(signals.head_count, 0u);
  EXPECT_EQ(signals.heads_without_script, 0u);
  EXPECT_EQ(signals.heads_off_network, 0u);
  signals.step({}, 0.05);
  // One step runs the script of each head once, so the two counts agree after the first step.
  EXPECT_EQ(signals.free_runs, signals.head_count);
}

}  // namespace
}  // namespace tarvelo::simulation
