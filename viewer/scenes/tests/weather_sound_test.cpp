/*
 * Plays the rain and snow loops of a route from a temporary content folder into a recording sink,
 * to check which script is chosen, how often scripts are read and what is heard. Each test writes
 * its scripts and clips first and then opens the sound, because opening builds the index of the
 * files. After that it calls update once per frame with the particle switch, the kind of weather,
 * the eye, the outside factor and the sink. The voices in the sink and the count of scripts read
 * show the result.
 */
#include "tarvelo/viewer/scenes/effects/weather_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "recording_sink.h"
#include "sound_fixture.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using audio::testing::RecordingSink;
using testing::script_looping;
using testing::wav_bytes;

// The test framework builds a new fixture for each test, so every test starts with an empty folder
// and an empty sink.
class WeatherSoundTest : public ::testing::Test {
 protected:
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((dir_.path() / path).parent_path());
    // Binary mode keeps the clip's bytes and the broken script exactly as given. The stream is a
    // temporary, so the file is closed and complete when the statement ends.
    std::ofstream(dir_.path() / path, std::ios::binary) << text;
  }
  std::unique_ptr<WeatherSound> open() {
    auto vfs = std::make_shared<core::Vfs>();
    vfs->mount_folder(dir_.path(), core::MountOptions{});
    vfs->rebuild_index();
    return std::make_unique<WeatherSound>(vfs, *core::VirtualPath::parse("ROUTES/R"));
  }

  test_support::TempDir dir_{"weather-sound"};
  RecordingSink sink_;
};

TEST_F(WeatherSoundTest, RouteScriptFirstBrokenOneSkippedOnceAndToggleStops) {
  write("ROUTES/R/SOUND/rain_ex.sms", script_looping("route_rain.wav"));
  write("ROUTES/R/SOUND/route_rain.wav", wav_bytes());
  // The global script names a clip that does not exist, so choosing it over the route's script
  // would show as a voice without a clip.
  write("SOUND/rain_ex.sms", script_looping("missing.wav"));
  write("ROUTES/R/SOUND/snow_ex.sms", "\xFF\xFE\x41");  // does not parse
  write("SOUND/snow_ex.sms", script_looping("snow.wav"));
  write("SOUND/snow.wav", wav_bytes());
  auto sound = open();
  const glm::vec3 eye(1, 2, 3);

  sound->update(0.1f, true, false, eye, 1, &sink_);
  ASSERT_TRUE(sound->playing());
  ASSERT_EQ(sink_.started.size(), 1u);
  EXPECT_NE(sink_.voices.at(sink_.started[0]).clip, nullptr);  // the route's clip, the global one is missing
  EXPECT_EQ(sound->scripts_read(), 1u);

  // Rain to snow: the broken route script is skipped for the global one, in the same frame.
  sound->update(0.1f, true, true, eye, 1, &sink_);
  EXPECT_TRUE(sound->playing_snow());
  const uint32_t rain = sink_.started[0];
  // The sink may have dropped the old voice already or still hold it as released; either way the
  // rain has ended.
  EXPECT_TRUE(!sink_.voices.count(rain) || sink_.voices.at(rain).released);
  ASSERT_EQ(sink_.started.size(), 2u);
  EXPECT_NE(sink_.voices.at(sink_.started[1]).clip, nullptr);
  // Two more reads: the broken route script and the global one after it.
  EXPECT_EQ(sound->scripts_read(), 3u);

  // The toggle off empties the particles: the sound stops that frame.
  sound->update(0.1f, false, true, eye, 1, &sink_);
  EXPECT_FALSE(sound->playing());
  // On again: the broken script is not read a second time.
  sound->update(0.1f, true, true, eye, 1, &sink_);
  EXPECT_TRUE(sound->playing_snow());
  // Only the global script is read again, so the count rises by one; trying the broken one again
  // would make it 5.
  EXPECT_EQ(sound->scripts_read(), 4u);
}

TEST_F(WeatherSoundTest, NoAudioReadsNothingAndOutsideFactorScalesWithoutRestart) {
  write("SOUND/rain_ex.sms", script_looping("rain.wav"));
  write("SOUND/rain.wav", wav_bytes());
  auto sound = open();
  const glm::vec3 eye(0);
  // A null sink means there is no audio. Nothing is read then, and a sink given in a later frame
  // starts the sound as usual.
  sound->update(0.1f, true, false, eye, 1, nullptr);
  EXPECT_FALSE(sound->playing());
  EXPECT_EQ(sound->scripts_read(), 0u);

  sound->update(0.1f, true, false, eye, 1, &sink_);
  ASSERT_EQ(sink_.started.size(), 1u);
  const uint32_t id = sink_.started[0];
  // This second frame at factor 1 gives the running voice the volume that the quarter below is
  // measured against.
  sound->update(0.1f, true, false, eye, 1, &sink_);
  const float loud = sink_.voices.at(id).volume;
  sound->update(0.1f, true, false, eye, 0.25f, &sink_);
  // Still one start: a new voice would make the loop jump back to its beginning each time the
  // factor changed.
  EXPECT_EQ(sink_.started.size(), 1u);
  EXPECT_GT(loud, 0);
  EXPECT_NEAR(sink_.voices.at(id).volume, loud * 0.25f, 1e-4);
}

TEST_F(WeatherSoundTest, ClipNamesThatClimbAboveTheContentRootAreRefused) {
  write("top.wav", wav_bytes());
  write("SOUND/rain.wav", wav_bytes());
  const struct {
    const char* name;
    bool heard;
  } cases[] = {
      {"rain.wav", true},
      {"../top.wav", true},  // at the root, still inside it
      {"../../top.wav", false},
      {"../../SOUND/rain.wav", false},  // climbs out and back: the climb is refused, not the file
  };
  for (const auto& c : cases) {
    // The script changes in each round, so the sound is opened anew, and a new sink starts the
    // count of voices at zero. Clip names are resolved from the script's folder, so one step up
    // from SOUND is the content root.
    write("SOUND/rain_ex.sms", script_looping(c.name));
    auto sound = open();
    RecordingSink sink;
    sound->update(0.1f, true, false, glm::vec3(0), 1, &sink);
    // A refused clip does not stop the script: it counts as playing but starts no voice.
    EXPECT_TRUE(sound->playing()) << c.name;
    EXPECT_EQ(sink.started.size(), c.heard ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
