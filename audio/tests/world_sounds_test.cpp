// World sounds over a small route written by the test: tiles around the listener, the script
// and sound lookups and their messages, the moving origin.
#include "tarvelo/audio/world_sounds.h"

#include "recording_sink.h"
#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/world_tile_name.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarvelo::audio {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;

// One stream with a single trigger that starts `file` looping. The name goes between the quotes
// unescaped, so it must hold no quote or backslash of its own.
std::string script_naming(const std::string& file) {
  return "SIMISA@@@@@@@@@@JINX0x1t______\n\nTr_SMS (\n\tScalabiltyGroup( 0\n\t\tStreams ( 1\n\t\t\tStream (\n"
         "\t\t\t\tTriggers ( 1\n\t\t\t\t\tInitial_Trigger ( StartLoop ( 1 File ( \"" +
         file + "\" -1 ) SelectionMethod ( SequentialSelection ) ) )\n\t\t\t\t)\n\t\t\t)\n\t\t)\n\t)\n)\n";
}

// One SoundSource of a tile. x and z are metres from the tile's own centre, not from the world
// origin: x = -1500 in tile (1, 0) lies at 2048 - 1500 = 548. The height is written as 0.
struct Entry {
  int uid;
  double x, z;
  const char* script;
};

class WorldSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write("ROUTES/R/SOUND/hum.sms", script_naming("hum.wav"));
    write("ROUTES/R/SOUND/quiet.sms", script_naming("none.wav"));
    write("SOUND/also_quiet.sms", script_naming("none.wav"));
    write("ROUTES/R/SOUND/broken.sms", "\xFF\xFE\x41");  // UTF-16 with an odd byte count
    fs::create_directories(dir_.path() / "ROUTES/R/SOUND");
    // One second of tone from sox, which must be installed. A failed ASSERT here keeps the test's
    // body from running.
    ASSERT_EQ(
        test_support::run("sox -n -r 22050 -b 16 " +
                          test_support::quote(dir_.path() / "ROUTES/R/SOUND/hum.wav") + " synth 1 sine 440"),
        0);
  }

  // Binary mode keeps bytes such as those of broken.sms as given. The stream is a temporary, so
  // the file is flushed and closed when the statement ends.
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((dir_.path() / path).parent_path());
    std::ofstream(dir_.path() / path, std::ios::binary) << text;
  }
  // Writes the tile's sound file, named as its world file with an "s" added. Call it before
  // open(), which indexes the folder as it then stands.
  void tile(int32_t x, int32_t z, std::initializer_list<Entry> entries) {
    std::string name = formats::world_tile_file_name(x, z) + "s";
    std::string text = "SIMISA@@@@@@@@@@JINX0w0t______\n\nTr_Worldsoundfile (\n";
    for (const Entry& e : entries)
      text += "\tSoundSource ( UiD ( " + std::to_string(e.uid) + " ) Position ( " + std::to_string(e.x) +
              " 0 " + std::to_string(e.z) + " ) FileName ( " + e.script + " ) )\n";
    write("ROUTES/R/WORLD/" + name, text + ")\n");
  }
  std::unique_ptr<WorldSounds> open(formats::RoutePosition origin = {}) {
    vfs_ = std::make_shared<core::Vfs>();
    vfs_->mount_folder(dir_.path(), core::MountOptions{});
    vfs_->rebuild_index();
    return std::make_unique<WorldSounds>(vfs_, *core::VirtualPath::parse("ROUTES/R"), origin, 1);
  }

  // Declared first and so destroyed last: the folder outlives the file system mounted on it.
  test_support::TempDir dir_{"tarvelo-world-sounds"};
  std::shared_ptr<core::Vfs> vfs_;
  RecordingSink sink_;
};

TEST_F(WorldSoundsTest, TilesFollowTheListenerAcrossATileEdge) {
  tile(0, 0, {{1, 0, 0, "hum.sms"}});
  tile(-1, 0, {{2, 0, 0, "hum.sms"}});
  tile(2, 0, {{3, 0, 0, "hum.sms"}});
  auto world = open();
  // Tiles are 2048 m wide and centred on their origin, so the edge is at x = 1024. At 1023 the
  // listener is in tile 0 and columns -1 to 1 are loaded, 3 x 3 = 9. Tiles without a sound file
  // count too.
  world->update(0.05f, {1023, 0, 0}, 0, sink_, 1);
  auto tiles = world->loaded_tiles();
  EXPECT_EQ(tiles.size(), 9u);
  EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](auto t) { return t[0] == -1; }), 3);
  EXPECT_EQ(world->statistics().sources, 2u);
  // Two metres on, the centre is tile 1: column -1 goes and column 2 comes.
  world->update(0.05f, {1025, 0, 0}, 0, sink_, 1);
  tiles = world->loaded_tiles();
  EXPECT_EQ(tiles.size(), 9u);
  EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](auto t) { return t[0] == -1; }), 0);
  EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](auto t) { return t[0] == 2; }), 3);
  EXPECT_EQ(world->statistics().sources, 2u);  // the origin tile's and the new eastern one's
}

TEST_F(WorldSoundsTest, SourcesNearAndFarAndThePanelLine) {
  tile(0, 0, {{1, 100, 0, "hum.sms"}, {2, 0, 600, "hum.sms"}});
  auto world = open();
  world->update(0.05f, {0, 0, 0}, 0, sink_, 1);
  const WorldSoundStatistics st = world->statistics();
  EXPECT_EQ(st.sources, 2u);
  EXPECT_EQ(st.active, 1u);  // 600 m is past the default activation distance
  EXPECT_EQ(sink_.voices.size(), 1u);
  // Both sources name hum.sms, which is loaded once, with one clip.
  EXPECT_EQ(world->panel_line(), "World sounds: 2 sources (1 active, 1 voices), 1 scripts, 1 clips");
  world->stop_all(sink_);
  EXPECT_TRUE(sink_.voices.empty());
}

TEST_F(WorldSoundsTest, EachMissingScriptAndSoundIsNamedOnce) {
  tile(0, 0,
       {{1, 0, 0, "ghost.sms"},
        {2, 5, 0, "Ghost.sms"},
        {3, 9, 0, "ghost.sms"},
        {4, 0, 0, "quiet.sms"},
        {5, 3, 0, "quiet.sms"},
        {6, 0, 4, "also_quiet.sms"},
        {7, 0, 0, "broken.sms"}});
  auto world = open();
  ::testing::internal::CaptureStdout();
  world->update(0.05f, {0, 0, 0}, 0, sink_, 1);
  // A second update over the same sources must not repeat a message.
  world->update(0.05f, {0, 0, 0}, 0, sink_, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  // Ghost.sms differs only in case and counts as the same script; a line of its own would make the
  // total below 5.
  EXPECT_EQ(count("sound script 'ghost.sms' not found\n"), 1u) << out;
  EXPECT_EQ(count("' not found\n"), 4u) << out;  // ghost, broken, and none.wav in each of two folders
  EXPECT_EQ(count("sound 'none.wav' of 'ROUTES/R/SOUND/quiet.sms' not found\n"), 1u) << out;
  EXPECT_EQ(count("sound 'none.wav' of 'SOUND/also_quiet.sms' not found\n"), 1u) << out;
  EXPECT_EQ(count("sound script 'ROUTES/R/SOUND/broken.sms': "), 1u) << out;
  // The two quiet.sms sources and the also_quiet.sms one: a script that loads keeps its source
  // even when its sound is missing.
  EXPECT_EQ(world->statistics().sources, 3u);
}

TEST_F(WorldSoundsTest, MovingTheOriginEastKeepsDistances) {
  tile(0, 0, {{1, 800, 0, "hum.sms"}});
  tile(1, 0, {{2, -1500, 0, "hum.sms"}});
  auto world = open();
  // The sources lie at 800 and 548, so 200 m and 452 m from the listener, both within reach.
  world->update(0.05f, {1000, 0, 0}, 0, sink_, 1);
  const auto before = world->source_positions();
  const uint64_t active = world->statistics().active;
  EXPECT_EQ(active, 2u);
  // Positions shift at once, without an update: 800 becomes -1248 and 548 becomes -1500.
  world->set_origin({1, 0, 0, 0, 0});
  const auto after = world->source_positions();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_FLOAT_EQ(after[i][0], before[i][0] - 2048);
  // The listener is given in the new frame too, at -1048, which leaves the distances at 200 m and
  // 452 m.
  world->update(0.05f, {1000 - 2048, 0, 0}, 0, sink_, 1);
  EXPECT_EQ(world->statistics().active, active);
  EXPECT_EQ(world->loaded_tiles().size(), 9u);
}

TEST_F(WorldSoundsTest, AWholeDriveOverAClosedEngineHasNoVoices) {
  if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  tile(0, 0, {{1, 100, 0, "hum.sms"}});
  AudioEngine engine{EngineOptions{}};
  ASSERT_FALSE(engine.is_open());
  auto world = open();
  // From x = -2000 to 1980 in 20 m steps, across tile edges and right over the source at 100.
  for (int i = 0; i < 200; ++i) world->update(0.05f, {float(i * 20 - 2000), 0, 0}, 0, engine, 1);
  EXPECT_EQ(engine.voice_count(), 0u);
  world->stop_all(engine);
}

}  // namespace
}  // namespace tarvelo::audio
