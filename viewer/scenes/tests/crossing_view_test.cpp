// Level crossings on the demo's real track network, with trains made up for the test and a
// sound that records the trigger codes it is given.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "recording_sink.h"
#include "sound_fixture.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// Runs the crossing view against the demo's track network, a made-up straight line and edited
// copies of the demo's world tile. The fixture opens a root, finds the crossing's track item and
// places trains by their distance from it; each test first waits for the background tile read and
// then steps the view by hand. Gate, lights, road states and sound triggers are compared with
// values worked out from the crossing's timing. The last tests check the tile look-up and the
// choice of moving parts without the fixture.
struct SoundLog {
  std::vector<int32_t> codes;
  int made = 0, stopped = 0;
  float volume = -1;
};

// Writes into a log owned by the fixture, so the counts outlive the sound and show when the view
// drops one and makes another.
class RecordingSound final : public CrossingSound {
 public:
  explicit RecordingSound(SoundLog& log) : log_(log) { ++log_.made; }
  void update(float, const audio::SoundInputs& inputs, audio::VoiceSink&) override {
    log_.codes.insert(log_.codes.end(), inputs.codes.begin(), inputs.codes.end());
    log_.volume = inputs.volume;
  }
  void stop_all(audio::VoiceSink&) override { ++log_.stopped; }

 private:
  SoundLog& log_;
};

// Built on first use and shared by the tests, so they change copies of it and not the root itself.
demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("viewer-crossings");
  return root;
}

// The object with uid 32 in tile 0, 0, which is the tile that edited_demo rewrites.
const WorldObjectKey kDemoCrossing{0, 0, 32};

// One straight vector node of 3000 m whose item `id` is a level-crossing item at `at` metres.
std::unique_ptr<simulation::TrackNetwork> straight_line_with_crossing_item(uint32_t id, float at) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  formats::TrackDatabase db;
  db.nodes.resize(4);
  formats::TrackNode& line = db.nodes[2];
  line.index = 2;
  line.kind = formats::kTrackVectorNode;
  for (int s = 0; s < 30; ++s) {
    formats::TrackVectorSection v;
    v.section = v.shape = 1;
    // Tiles are 2048 m wide and centred on their origin. The section at 1000 m stays in tile 0
    // with z 1000; the one at 1100 m falls in tile 1 with z 1100 - 2048 = -948.
    v.tile_z = int32_t(std::floor((100.0 * s + 1024) / 2048));
    v.z = float(100.0 * s - v.tile_z * 2048.0);
    line.sections.push_back(v);
  }
  // Items are looked up by their id as index, so the list is filled up to the wanted id and its
  // last entry alone is a crossing.
  db.items.resize(id + 1);
  for (uint32_t i = 0; i <= id; ++i) db.items[i].id = i;
  db.items[id].kind = formats::TrackItemKind::LevelCrossing;
  db.items[id].distance = at;
  line.item_refs = {id};
  // The line lies between end nodes 1 and 3, and each of these points back to it below.
  line.pins = {{1, 1}, {3, 1}};
  for (uint32_t end : {1u, 3u}) {
    db.nodes[end].index = end;
    db.nodes[end].kind = formats::kTrackEndNode;
    db.nodes[end].pins = {{2, end == 1 ? 1u : 0u}};
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}
// Where the streamed object and, by default, the camera stand. Trains are placed from the track
// item instead, so this point matters for how far away the sound is.
const glm::vec3 kAtCrossing{0.0f, 1.5f, 700.0f};

// A copy of the demo whose crossing object has one text replaced.
fs::path edited_demo(const std::string& name, const std::string& from, const std::string& to) {
  const fs::path root = demo_root().copy(name);
  const fs::path tile = root / "ROUTES/Demo/WORLD/w+000000+000000.w";
  // Read and written as binary, so the file differs from the demo's in the replaced text alone.
  std::ifstream in(tile, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t at = text.find(from);
  // An empty path tells the caller that the text was not there. The tests assert on it, so a
  // changed demo fails instead of running unedited.
  if (at == std::string::npos) return {};
  text.replace(at, from.size(), to);
  std::ofstream(tile, std::ios::binary) << text;
  return root;
}

class Crossings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_root().ok());
    // The demo's crossing closes road item 9 too.
    static const fs::path root =
        edited_demo("roads", "TrItemId ( 0 7 )", "TrItemId ( 0 7 )\n\t\tTrItemId ( 1 9 )");
    ASSERT_FALSE(root.empty());
    open(root);
  }
  // Tests call this again to change to an edited root. It replaces the network that earlier views
  // point into, so those views must not be updated afterwards.
  void open(const fs::path& root) {
    auto vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root, core::read_vfs_config(root));
    vfs_ = vfs;
    std::string error;
    network_ = simulation::load_track_network(*vfs_, folder_, &error);
    ASSERT_NE(network_, nullptr) << error;
    // If there are several crossing items the last one found is used. Node 0 means that none was
    // found.
    for (const simulation::NetworkNode& node : network_->nodes())
      for (const simulation::NodeItem& item : node.items)
        if (network_->database().items[item.id].kind == formats::TrackItemKind::LevelCrossing) {
          item_ = item.id;
          node_ = node.index;
          offset_ = item.distance;
        }
    ASSERT_NE(node_, 0u);
  }
  // The view gets a bare pointer to the network and a factory whose sounds all write to the
  // fixture's log.
  std::unique_ptr<CrossingView> view() {
    return std::make_unique<CrossingView>(
        vfs_, folder_, network_.get(), [this](uint32_t) { return std::make_unique<RecordingSound>(log_); });
  }
  renderer::LoadedObject crossing_object(const WorldObjectKey& key = kDemoCrossing) const {
    renderer::LoadedObject object;
    object.kind = formats::kWorldLevelCr;
    object.world_tile_x = key.tile_x;
    object.world_tile_z = key.tile_z;
    object.uid = int(key.uid);
    object.transform[3] = glm::vec4(kAtCrossing, 1.0f);
    return object;
  }
  // Updates without trains until the crossing's world tile is in.
  void load(CrossingView& v, const WorldObjectKey& key = kDemoCrossing) {
    const renderer::LoadedObject objects[] = {crossing_object(key)};
    // The tile is read in the background, so this polls for up to 500 times 10 ms, about 5 s. Zero
    // time, no trains and no voice sink keep the gate still and no sound made before the test
    // proper begins.
    for (int i = 0; i < 500 && !v.crossing(key); ++i) {
      v.update(0.0f, objects, std::span<const CrossingTrain>(), kAtCrossing, nullptr, 1.0f);
      if (!v.crossing(key)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(v.crossing(key), nullptr);
  }
  // A train whose front stands `short_of` metres before the crossing item (negative: past
  // it), its rear `length` metres further back, both facing the item.
  CrossingTrain train(double short_of, float speed, double length = 20) const {
    CrossingTrain t;
    t.front = simulation::TrackTraveller(*network_, node_, offset_, true);
    // Both ends start on the item and are moved back. train(40, 1) has its front 40 m and its rear
    // 60 m before it; train(-5, 0) has its front 5 m past and its rear 15 m before, so it stands
    // across.
    t.front->move(-short_of, simulation::JunctionMode::plain, simulation::kNoHolder);
    t.rear = t.front;
    t.rear->move(-length, simulation::JunctionMode::plain, simulation::kNoHolder);
    t.length = length;
    t.speed = speed;
    return t;
  }
  // One update with the crossing streamed in, a working sink and volume 0.5. Trains do not move by
  // themselves: the caller places them anew for each step.
  void step(CrossingView& v, std::vector<CrossingTrain> trains, float dt = 0.05f,
            glm::vec3 camera = kAtCrossing) {
    const renderer::LoadedObject objects[] = {crossing_object()};
    v.update(dt, objects, std::span<const CrossingTrain>(trains), camera, &sink_, 0.5f);
  }

  core::VirtualPath folder_ = *core::VirtualPath::parse("ROUTES/Demo");
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<simulation::TrackNetwork> network_;
  uint32_t item_ = 0, node_ = 0;
  double offset_ = 0;
  testing::SilentVoices sink_;
  SoundLog log_;
};

TEST_F(Crossings, TrainsCloseAndWarnByTimeAndDistance) {
  // State 2 is closing, 1 warning and 0 open. The crossing closes below 25 s or 50 m: 40 m at 1
  // m/s closes by distance, although it is 40 s away. 1000 m at 30 m/s is 33 s, which only warns,
  // and at 10 m/s it is 100 s, which does neither. A train standing 10 m short is not approaching
  // at all.
  const struct {
    const char* what;
    double short_of;
    float speed;
    uint8_t state;
  } cases[] = {
      {"40 m at 1 m/s", 40, 1, 2},       {"55 m at 1 m/s", 55, 1, 1}, {"standing 10 m short", 10, 0, 0},
      {"standing over it", -5, 0, 2},    {"moving away", 40, -1, 0},  {"1000 m at 30 m/s", 1000, 30, 1},
      {"1000 m at 10 m/s", 1000, 10, 0},
  };
  for (const auto& c : cases) {
    auto v = view();
    load(*v);
    step(*v, {train(c.short_of, c.speed)}, 1.0f);
    const CrossingView::Crossing* crossing = v->crossing(kDemoCrossing);
    ASSERT_NE(crossing, nullptr);
    // Closing and warning add up to 2 only when both are set, so this also checks that a closing
    // crossing warns.
    EXPECT_EQ(int(crossing->closing) + int(crossing->warning), c.state) << c.what;
    EXPECT_EQ(v->road_state(9), c.state) << c.what;
    // 7 is the crossing's track item, not a road item, so it has no state for road traffic.
    EXPECT_EQ(v->road_state(7), 0) << c.what;
    EXPECT_EQ(v->closed_count(), crossing->closing ? 1u : 0u) << c.what;
    // The gate moves only while the crossing closes.
    EXPECT_EQ(crossing->gate, crossing->closing ? 0.2f : 0.0f) << c.what;
  }
  auto v = view();
  load(*v);
  step(*v, {train(-5, 0)});
  // A train standing across the item is reported with a distance of -1, which keeps it apart from
  // a distance of exactly 0.
  EXPECT_EQ(v->approach(item_)->distance, -1);
  EXPECT_EQ(v->approach(item_)->time, 0);

  // 1500 m on a straight line whose item 7 (the demo crossing's) lies 2000 m along it: 50 s
  // away warns, 60 s away does not.
  network_ = straight_line_with_crossing_item(7, 2000);
  // train() measures from these three, so they have to follow the network that was just replaced.
  item_ = 7;
  node_ = 2;
  offset_ = 2000;
  for (const auto& [speed, state] : {std::pair{30.0f, 1}, {25.0f, 0}}) {
    auto line = view();
    load(*line);
    step(*line, {train(1500, speed)});
    ASSERT_TRUE(line->approach(7));
    EXPECT_EQ(line->approach(7)->distance, 1500);
    EXPECT_EQ(line->road_state(9), state) << speed;
  }
}

TEST_F(Crossings, ARearFirstTrainIsTimedFromItsRearAndDistanceZeroIsIgnored) {
  auto v = view();
  load(*v);
  // The rear 40 m past the item, the front 20 m further on: backing towards it at 1 m/s.
  step(*v, {train(-60, -1)});
  ASSERT_TRUE(v->approach(item_));
  EXPECT_NEAR(v->approach(item_)->distance, 40, 1e-6);
  EXPECT_NEAR(v->approach(item_)->time, 40, 1e-6);
  // It closes by distance: 40 m is inside the 50 m limit, while 40 s is outside the 25 s one.
  EXPECT_TRUE(v->crossing(kDemoCrossing)->closing);

  // A front exactly on the item, no rear: found at 0 m (time 0, which alone would close it), and
  // that is no approach at all.
  CrossingTrain on_it = train(0, 1);
  on_it.rear.reset();
  // Compared exactly, because a front even slightly off the item would no longer test a distance
  // of zero.
  ASSERT_EQ(on_it.front->offset, offset_);
  step(*v, {on_it});
  // The approach is still reported, so having one is not enough to conclude that the crossing
  // closes.
  ASSERT_TRUE(v->approach(item_));
  EXPECT_EQ(v->approach(item_)->distance, 0);
  EXPECT_EQ(v->approach(item_)->time, 0);
  EXPECT_FALSE(v->crossing(kDemoCrossing)->closing);
  EXPECT_FALSE(v->crossing(kDemoCrossing)->warning);

  // Without a network nothing ever closes.
  CrossingView blind(vfs_, folder_, nullptr);
  // The crossing object comes from the world tile, so it loads without a track network; only the
  // approaches are absent.
  load(blind);
  const renderer::LoadedObject objects[] = {crossing_object()};
  const std::vector<CrossingTrain> near = {train(40, 1)};
  blind.update(1.0f, objects, std::span<const CrossingTrain>(near), kAtCrossing, nullptr, 1.0f);
  EXPECT_FALSE(blind.crossing(kDemoCrossing)->closing);
  EXPECT_FALSE(blind.approach(item_));
}

TEST_F(Crossings, EachUpdateKeepsTheNearestApproachAndForgetsThoseOfTheUpdateBefore) {
  auto v = view();
  load(*v);
  // Nearest means by distance: the train 300 m away at 10 m/s would arrive after 30 s, but the one
  // at 60 m is kept with its 60 s. Both orders are tried, so the result cannot depend on which
  // train comes first.
  for (const auto& trains :
       {std::vector{train(300, 10), train(60, 1)}, std::vector{train(60, 1), train(300, 10)}}) {
    step(*v, trains);
    ASSERT_TRUE(v->approach(item_));
    EXPECT_NEAR(v->approach(item_)->distance, 60, 1e-6);
    EXPECT_NEAR(v->approach(item_)->time, 60, 1e-6);
  }
  // The only train now moves away, so the approach from the update before must be gone.
  step(*v, {train(40, -1)});
  EXPECT_FALSE(v->approach(item_));
  // An id far beyond the item in use is answered with no approach.
  EXPECT_FALSE(v->approach(item_ + 100000));
}

TEST_F(Crossings, TheGateTakesItsTravelTimeAndTheLightsSwing) {
  auto v = view();
  load(*v);
  // Four steps of 1 s out of a travel time of 5 s bring the gate to 4/5.
  for (int i = 0; i < 4; ++i) step(*v, {train(40, 1)}, 1.0f);
  EXPECT_NEAR(v->crossing(kDemoCrossing)->gate, 0.8f, 1e-6);
  EXPECT_NEAR(v->crossing(kDemoCrossing)->signal_phase, 0.0f, 1e-6);  // 0 → 1 → 0 in 4 s
  step(*v, {train(40, 1)}, 1.0f);
  EXPECT_EQ(v->crossing(kDemoCrossing)->gate, 1.0f);
  EXPECT_NEAR(v->crossing(kDemoCrossing)->signal_phase, 0.5f, 1e-6);
  // Half a second without a train lowers the gate by 0.5/5 to 0.9. The lights run back from 0.5 to
  // 0.25 at their usual rate instead of swinging on up to 0.75.
  step(*v, {}, 0.5f);
  EXPECT_NEAR(v->crossing(kDemoCrossing)->gate, 0.9f, 1e-6);
  EXPECT_NEAR(v->crossing(kDemoCrossing)->signal_phase, 0.25f, 1e-6);

  // A travel time of 0 moves the gate in 0.1 s; a timing that is no number keeps the 5 s.
  for (const auto& [timing, gate] : {std::pair{"60 60 0", 0.5f}, std::pair{"60 60 nan", 0.01f}}) {
    const fs::path root =
        edited_demo("timing", "LevelCrTiming ( 60 60 5 )", std::string("LevelCrTiming ( ") + timing + " )");
    ASSERT_FALSE(root.empty());
    open(root);
    auto quick = view();
    load(*quick);
    // 0.05 s is half of the 0.1 s travel and a hundredth of the 5 s one, hence the gates of 0.5
    // and 0.01.
    step(*quick, {train(40, 1)}, 0.05f);
    EXPECT_NEAR(quick->crossing(kDemoCrossing)->gate, gate, 1e-6) << timing;
  }
}

TEST_F(Crossings, ParametersThatAreNoNumbersTakeTheDefaults) {
  // The defaults close at 25 s or 50 m; infinities would close anything, NaN nothing.
  const struct {
    const char* parameters;
    double short_of;
    float speed;
    bool closing;
  } cases[] = {
      {"inf inf", 55, 1, false},
      {"nan nan", 100, 10, true},  // by time
      {"nan nan", 40, 1, true},    // by distance
  };
  for (const auto& c : cases) {
    // The case's index in the array goes into the folder name, so each case edits a copy of its
    // own.
    const fs::path root =
        edited_demo("parameters-" + std::to_string(&c - cases), "LevelCrParameters ( 25 50 )",
                    std::string("LevelCrParameters ( ") + c.parameters + " )");
    ASSERT_FALSE(root.empty());
    open(root);
    auto v = view();
    load(*v);
    step(*v, {train(c.short_of, c.speed)}, 1.0f);
    EXPECT_EQ(v->crossing(kDemoCrossing)->closing, c.closing) << c.parameters << " " << c.short_of;
    // The three trains are 55, 10 and 40 s away, all near enough to warn, even where the crossing
    // does not close.
    EXPECT_TRUE(v->crossing(kDemoCrossing)->warning) << c.parameters << " " << c.short_of;
  }
}

TEST_F(Crossings, TriggersComeOnceAndOnlyToASoundThatHeardTheStart) {
  {
    auto v = view();
    load(*v);
    // The sound is made while the crossing is open, so it is there to hear the closing start.
    step(*v, {});
    for (int i = 0; i < 3; ++i) step(*v, {train(40, 1)});
    for (int i = 0; i < 3; ++i) step(*v, {});
    // Code 3 comes when closing starts and 4 when it ends, once each although both states last
    // three updates.
    EXPECT_EQ(log_.codes, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(log_.made, 1);
    EXPECT_EQ(log_.volume, 0.5f);
    v->stop_sounds(sink_);
    EXPECT_EQ(log_.stopped, 1);
  }
  // Fresh counts for the second view; the first one and its sound are gone by now.
  log_ = {};
  {
    auto v = view();
    load(*v);
    const glm::vec3 far = kAtCrossing + glm::vec3(0, 0, 1500.5f);
    step(*v, {train(40, 1)}, 0.05f, far);
    EXPECT_EQ(log_.made, 0);
    // Exactly 1500 m is still in range. The crossing has been closing since the step before, so
    // the new sound is not given the start code.
    step(*v, {train(40, 1)}, 0.05f, kAtCrossing + glm::vec3(0, 0, 1500.0f));
    EXPECT_EQ(log_.made, 1);
    step(*v, {});
    // Only the end of closing is heard, without a 3 before it.
    EXPECT_EQ(log_.codes, (std::vector<int32_t>{4}));
    step(*v, {}, 0.05f, far);  // beyond 1500 m the sound goes
    EXPECT_EQ(log_.stopped, 1);
    // A crossing that leaves the streamed objects goes with its sound.
    step(*v, {});
    EXPECT_EQ(log_.made, 2);
    // With no streamed objects the crossing itself is dropped, and its running sound is stopped
    // with it.
    v->update(0.05f, {}, std::span<const CrossingTrain>(), kAtCrossing, &sink_, 1.0f);
    EXPECT_EQ(v->crossing_count(), 0u);
    EXPECT_EQ(log_.stopped, 2);
  }
}

TEST_F(Crossings, SoundClipNamesThatClimbAboveTheContentRootAreRefused) {
  const fs::path root = demo_root().copy("crossing-sound");
  ASSERT_FALSE(root.empty());
  fs::create_directories(root / "ROUTES/Demo/SOUND");
  // Clip names are resolved from the SOUND folder: two steps up is ROUTES, where top.wav lies, and
  // four steps up is one level above the root.
  test_support::write_file(root / "ROUTES/top.wav", testing::wav_bytes());
  test_support::write_file(root / "ROUTES/Demo/SOUND/bell.wav", testing::wav_bytes());
  const struct {
    const char* name;
    bool heard;
  } cases[] = {
      {"bell.wav", true},
      {"../../top.wav", true},                // out of the route, still inside the content
      {"../../../../ROUTES/top.wav", false},  // out and back: the climb is refused, not the file
      {"../../../../ROUTES/Demo/SOUND/bell.wav", false},
  };
  for (const auto& c : cases) {
    // The script is rewritten for each case, and the root is then opened again with a new view to
    // read it.
    test_support::write_file(root / "ROUTES/Demo/SOUND/crossing.sms", testing::script_looping(c.name));
    open(root);
    CrossingView v(vfs_, folder_, network_.get());  // its own script sound
    load(v);
    audio::testing::RecordingSink sink;
    const renderer::LoadedObject objects[] = {crossing_object()};
    v.update(0.05f, objects, std::span<const CrossingTrain>(), kAtCrossing, &sink, 1.0f);
    // Loading passed no sink, so a voice started here comes from this one update.
    EXPECT_EQ(sink.started.size(), c.heard ? 1u : 0u) << c.name;
    v.stop_sounds(sink);
  }
}

TEST(CrossingTiles, NamedWithSignsAndReadOncePerTile) {
  test_support::TempDir dir("crossing-tiles");
  fs::create_directories(dir / "ROUTES/R/WORLD");
  std::string objects;
  // Two crossings in one tile, so finding the second one shows that the whole tile was kept from a
  // single read. A TrItemId starting with 0 names a track item and one starting with 1 a road
  // item.
  for (int uid : {3, 4})
    objects += "\tLevelCr (\n\t\tUiD ( " + std::to_string(uid) +
               " )\n\t\tFileName ( x.s )\n\t\tPosition ( 0 0 0 )\n\t\tQDirection ( 0 0 0 1 )\n"
               "\t\tTrItemId ( 0 7 )\n\t\tTrItemId ( 1 9 )\n\t)\n";
  std::ofstream(dir / "ROUTES/R/WORLD/w-000005+000014.w", std::ios::binary)
      << "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\n"
      << objects << ")\n";
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(dir.path(), core::MountOptions{});
  vfs->rebuild_index();
  WorldObjectTiles tiles(vfs, *core::VirtualPath::parse("ROUTES/R"));
  const formats::WorldObjectPlacement* found = nullptr;
  // The first look-up starts the read, and look-ups return null until it is in, so this polls for
  // up to about 5 s.
  for (int i = 0; i < 500 && !found; ++i) {
    found = tiles.find({-5, 14, 4}, formats::kWorldLevelCr);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->uid, 4u);
  EXPECT_EQ(found->track_items, (std::vector<uint32_t>{7}));
  EXPECT_EQ(found->road_items, (std::vector<uint32_t>{9}));
  EXPECT_NE(tiles.find({-5, 14, 3}, formats::kWorldLevelCr), nullptr);
  // The kind has to match as well as the uid: object 3 exists, but it is not a car spawner.
  EXPECT_EQ(tiles.find({-5, 14, 3}, formats::kWorldCarSpawner), nullptr);
  EXPECT_EQ(tiles.find({-5, 14, 5}, formats::kWorldLevelCr), nullptr);
  // The look-ups so far, hits and misses alike, were served by one read.
  EXPECT_EQ(tiles.reads_started(), 1u);
  // A tile that is missing arrives empty and is not read again.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(tiles.find({1, 1, 3}, formats::kWorldLevelCr), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A hundred look-ups of the absent tile added a single read.
  EXPECT_EQ(tiles.reads_started(), 2u);
}

// The last key's frame gives the length of the part's movement, which a gate or light position
// between 0 and 1 is scaled by.
formats::ShapeAnimNode animated(int32_t matrix, uint32_t last_frame) {
  formats::ShapeAnimNode node;
  node.matrix = matrix;
  formats::ShapeRotationKey key;
  key.frame = last_frame;
  node.rotation_keys = {formats::ShapeRotationKey{}, key};
  return node;
}

TEST(CrossingParts, GatesAndLightsByNameElseEveryAnimatedPart) {
  formats::ShapeModel shape;
  // Part numbers are positions in this list. Gate1 and SIGNAL_L count as gate and light whatever
  // their case, while "gat" and "signa" are too short to match.
  for (const char* name : {"MAIN", "Gate1", "SIGNAL_L", "gat", "signa", "Arm"}) {
    formats::ShapeMatrix m;
    m.name = name;
    shape.matrices.push_back(m);
  }
  shape.animations.resize(1);
  shape.animations[0].nodes = {animated(1, 20), animated(2, 10), animated(5, 8)};
  auto overrides = crossing_part_overrides(shape, 0.5f, 0.25f);
  // Arm is animated too but is left out, because parts with matching names were found.
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[0].part, 1);
  // The gate at 0.5 of 20 frames is at frame 10; the light below, at 0.25 of 10 frames, is at 2.5.
  EXPECT_EQ(overrides[0].frame, 10.0f);
  EXPECT_EQ(overrides[1].part, 2);
  EXPECT_EQ(overrides[1].frame, 2.5f);
  EXPECT_EQ(overrides[1].matrix, glm::mat4(1.0f));
  EXPECT_FALSE(overrides[1].hidden || overrides[1].self_lit);

  // With no gate or light name left, the animated parts all follow the gate value: part 2 is now
  // at 0.5 of 10 frames, which is 5, and no longer uses the light phase.
  shape.matrices[1].name = "Boom";
  shape.matrices[2].name = "Lamp";
  // A second controller for part 5 with a shorter range. Both must use the longer one, or the two
  // would put the same part at different frames.
  shape.animations[0].nodes.push_back(animated(5, 4));
  shape.animations[0].nodes.push_back(formats::ShapeAnimNode{});  // no part, no keys
  overrides = crossing_part_overrides(shape, 0.5f, 0.25f);
  ASSERT_EQ(overrides.size(), 4u);
  EXPECT_EQ(overrides[0].frame, 10.0f);
  EXPECT_EQ(overrides[1].frame, 5.0f);
  EXPECT_EQ(overrides[2].part, 5);
  EXPECT_EQ(overrides[3].part, 5);
  EXPECT_EQ(overrides[2].frame, 4.0f);  // its last key of both controllers is 8
  EXPECT_EQ(overrides[3].frame, 4.0f);

  shape.animations.clear();
  EXPECT_TRUE(crossing_part_overrides(shape, 1, 1).empty());
}

}  // namespace
}  // namespace tarvelo::viewer
