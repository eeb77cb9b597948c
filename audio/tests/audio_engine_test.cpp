// Voices on an engine without a device, listened to by rendering its mix.
#include "tarvelo/audio/audio_engine.h"

#include "engine_signal.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

namespace tarvelo::audio {
namespace {

using namespace testing;
using test_support::quote;

constexpr uint32_t kRate = 48000;
const std::array<float, 3> kHere{0, 0, 0};

// With no device the tests advance time themselves: voices move on only by the frames asked of
// render.
EngineOptions offline() {
  EngineOptions options;
  options.use_device = false;
  return options;
}

// An offline engine with its listener at the origin facing +z.
std::unique_ptr<AudioEngine> offline_engine(const EngineOptions& options = offline()) {
  auto engine = std::make_unique<AudioEngine>(options);
  engine->set_listener(kHere, {0, 0, 1});
  return engine;
}

// Tone files shared by the whole suite, made once because each needs external encoders. sox, soxi,
// oggenc and flac must be on the path.
class ToneFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir("tarvelo-audio-engine");
    const std::string d = quote(dir_->path());
    // The clips differ in rate and channel count: 22050 Hz mono for WAV and Ogg, 44100 Hz stereo
    // for FLAC. None matches the engine's 48000 Hz, so playing them also exercises rate
    // conversion.
    ASSERT_EQ(
        test_support::run(
            "cd " + d +
            " && sox -n -r 22050 -c 1 tone.wav synth 2 sine 440 && sox tone.wav -b 16 tone16.wav"
            " && oggenc -Q -o tone.ogg tone16.wav"
            " && sox -n -r 44100 -c 2 -b 16 tone44.wav synth 2 sine 440 && flac -s -o tone.flac tone44.wav"),
        0);
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::shared_ptr<const AudioClip> clip(const std::string& file) {
    const std::string bytes = test_support::read_file(dir_->path() / file);
    std::string error;
    auto decoded = decode_clip(bytes.data(), bytes.size(), &error);
    // Does not end the test on failure, so the caller may receive null and has to check it where
    // it matters.
    EXPECT_TRUE(decoded) << file << ": " << error;
    return decoded;
  }
  // Asks sox's own tool for one number about a file, giving the tests a reading that does not come
  // from the code under test.
  static uint64_t soxi(const char* option, const std::filesystem::path& file) {
    const auto r = test_support::output("soxi " + std::string(option) + " " + quote(file));
    EXPECT_EQ(r.code, 0) << file;
    return std::strtoull(r.out.c_str(), nullptr, 10);
  }

  static test_support::TempDir* dir_;
};
test_support::TempDir* ToneFiles::dir_ = nullptr;

// Decodes each format, plays it at pitch 1.5 and expects 440 * 1.5 = 660 Hz within 0.5 percent on
// both channels. A second part writes a mix to a WAV file and has sox measure it.
TEST_F(ToneFiles, PitchRaisesTheToneInEveryFormatAndTheWavFileHoldsTheMix) {
  for (const char* file : {"tone.wav", "tone.ogg", "tone.flac"}) {
    const auto tone = clip(file);
    ASSERT_TRUE(tone);
    // The decoded length must agree with the file's own frame count, so a decoder that loses
    // frames at either end is noticed.
    EXPECT_EQ(tone->frames, soxi("-s", dir_->path() / file)) << file;
    auto engine = offline_engine();
    const uint32_t id = engine->start_voice(tone, kPlayOnce, kNotPositioned);
    ASSERT_NE(id, 0u) << file;
    engine->update_voice(id, 1, 1.5f, kHere);
    const std::vector<float> out = engine->render(kRate / 2);
    for (uint32_t c = 0; c < 2; ++c)
      EXPECT_NEAR(tone_frequency(channel(out, 2, c, 480), kRate), 660, 660 * 0.005)
          << file << " channel " << c;
  }
  auto engine = offline_engine();
  const auto tone = clip("tone.wav");
  const uint32_t id = engine->start_voice(tone, kPlayOnce, kNotPositioned);
  engine->update_voice(id, 1, 1, kHere);
  const auto wav = dir_->path() / "out.wav";
  ASSERT_TRUE(engine->render_to_wav(wav, 24000));
  EXPECT_EQ(soxi("-s", wav), 24000u);
  EXPECT_EQ(soxi("-r", wav), kRate);
  EXPECT_EQ(soxi("-c", wav), 2u);
  // sox prints its statistics on the error stream, hence the redirection.
  const auto stat = test_support::output("sox " + quote(wav) + " -n stat 2>&1");
  // The label is 18 characters long, which is the offset added below to reach the number.
  const size_t at = stat.out.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << stat.out;
  // the level of the clip itself: volume 1 is unit gain, both channels alike
  EXPECT_NEAR(std::strtod(stat.out.c_str() + at + 18, nullptr),
              rms({tone->samples.begin(), tone->samples.end()}), 0.01)
      << stat.out;
}

// Gain and balance against a voice at volume 1 in the middle.
TEST_F(ToneFiles, GainAndBalanceFollowVolumeDistanceAndSide) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Expected levels are ratios to the reference voice. Volume 0.25 gives 0.25^1.5 = 0.125, and 30
  // m gives 15 / 30 = 0.5. Fully to one side the pan is 0.7, which leaves the far channel 1 - 0.7
  // = 0.3 and the near one at 1.
  struct Case {
    const char* name;
    float volume;
    uint8_t spatial;
    std::array<float, 3> position;
    double left, right;
  } cases[] = {
      {"volume 0.25", 0.25f, kNotPositioned, kHere, 0.125, 0.125},
      {"volume 2", 2, kNotPositioned, kHere, 1, 1},
      {"at the listener", 1, kBalanceAndDistance, {0, 0.0005f, 0}, 1, 1},
      {"30 m ahead, distance loss", 1, kBalanceAndDistance, {0, 0, 30}, 0.5, 0.5},
      {"30 m ahead, balance only", 1, kBalance, {0, 0, 30}, 1, 1},
      {"10 m right", 1, kBalance, {10, 0, 0}, 0.3, 1},
      {"10 m left", 1, kBalance, {-10, 0, 0}, 1, 0.3},
      {"volume not a number", nan, kNotPositioned, kHere, 0, 0},
      {"position not a number", 1, kBalanceAndDistance, {nan, 0, 30}, 1, 1},
  };
  const auto tone = clip("tone.wav");
  // Each measurement uses a new engine, so no earlier voice can add to the mix.
  auto level = [&](float volume, uint8_t spatial, const std::array<float, 3>& position, uint32_t c) {
    auto engine = offline_engine();
    const uint32_t id = engine->start_voice(tone, kPlayOnce, spatial);
    engine->update_voice(id, volume, 1, position);
    return rms(channel(engine->render(9600), 2, c, 480));
  };
  // Dividing by this level cancels the loudness of the tone itself.
  const double reference = level(1, kNotPositioned, kHere, 0);
  // A silent reference would make the ratios below meaningless, so the test stops here.
  ASSERT_GT(reference, 0.3);
  for (const Case& c : cases) {
    EXPECT_NEAR(level(c.volume, c.spatial, c.position, 0) / reference, c.left, 0.005) << c.name;
    EXPECT_NEAR(level(c.volume, c.spatial, c.position, 1) / reference, c.right, 0.005) << c.name;
  }
}

TEST_F(ToneFiles, PitchThatIsNotANumberKeepsThePreviousOne) {
  auto engine = offline_engine();
  const uint32_t id = engine->start_voice(clip("tone.wav"), kPlayOnce, kNotPositioned);
  engine->update_voice(id, 1, 1.5f, kHere);
  // The infinite pitch must be ignored: 660 Hz shows that 1.5 is still in force, where a reset to
  // 1 would give 440 Hz.
  engine->update_voice(id, 1, std::numeric_limits<float>::infinity(), kHere);
  EXPECT_NEAR(tone_frequency(channel(engine->render(kRate / 4), 2, 0, 480), kRate), 660, 3.3);
}

// Plays one stereo clip both ways. Unpositioned, the silent right channel must stay silent;
// positioned, both sides must carry the average of left and right.
TEST_F(ToneFiles, StereoClipPlaysInStereoUnpositionedAndAsItsDownmixPositioned) {
  const auto stereo = clip("tone.flac");
  ASSERT_EQ(stereo->channels, 2u);
  // Silence the right channel so the downmix shows as half the left on both sides.
  auto left_only = std::make_shared<AudioClip>(*stereo);
  // Samples are interleaved, so frame n has its left sample at 2n and its right one at 2n + 1.
  for (uint64_t n = 0; n < left_only->frames; ++n) left_only->samples[2 * n + 1] = 0;
  auto engine = offline_engine();
  const uint32_t id = engine->start_voice(left_only, kPlayOnce, kNotPositioned);
  engine->update_voice(id, 1, 1, kHere);
  auto out = engine->render(4800);
  const double left = rms(channel(out, 2, 0, 480));
  EXPECT_GT(left, 0.3);
  EXPECT_LT(rms(channel(out, 2, 1, 480)), 1e-4);

  auto positioned = offline_engine();
  const uint32_t a = positioned->start_voice(left_only, kPlayOnce, kBalance);
  // At the listener's own position the pan is 0, so any difference between the sides would come
  // from the downmix.
  positioned->update_voice(a, 1, 1, kHere);
  out = positioned->render(4800);
  // The average of the left signal and silence is half the left signal, on both sides.
  EXPECT_NEAR(rms(channel(out, 2, 0, 480)) / left, 0.5, 0.01);
  EXPECT_NEAR(rms(channel(out, 2, 1, 480)) / left, 0.5, 0.01);
}

TEST(AudioEngine, AClipLivesWhileAVoicePlaysIt) {
  auto engine = offline_engine();
  auto clip = sine_clip(440, kRate, kRate);
  std::weak_ptr<const AudioClip> alive = clip;
  // Moving the pointer gives up the test's own reference; a copy would keep the clip alive and the
  // last check would fail.
  const uint32_t id = engine->start_voice(std::move(clip), kLoopWhole, kNotPositioned);
  engine->update_voice(id, 1, 1, kHere);
  EXPECT_FALSE(alive.expired());  // the cache has let go: only the voice holds it
  EXPECT_GT(rms(channel(engine->render(4800), 2, 0)), 0.3);
  engine->remove_voice(id);
  // Removal must release the clip at once, without another render.
  EXPECT_TRUE(alive.expired());
}

// Checks two limits: 1024 voices heard at once and 8192 in existence. A loop turned down to nearly
// nothing gives up its heard slot but keeps its place in the clip.
TEST(AudioEngine, HeardAndExistingCapsWithSilencedLoopsThatWakeWhereTheyStopped) {
  auto engine = offline_engine();
  const auto clip = sine_clip(440, kRate, 48000);
  std::vector<uint32_t> ids;
  // A new voice counts as heard from the start, before its first update, so these fill the limit.
  for (int i = 0; i < 1024; ++i) ids.push_back(engine->start_voice(clip, kLoopWhole, kNotPositioned));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
  EXPECT_EQ(engine->start_voice(clip, kLoopWhole, kNotPositioned), 0u);  // the 1025th heard
  EXPECT_EQ(engine->playing_count(), 1024u);

  const uint32_t quiet = ids[0];
  engine->update_voice(quiet, 1, 1, kHere);
  engine->render(480);
  // Volume 1e-4 is not zero, but its gain is 1e-4^1.5 = 1e-6, low enough for the loop to be
  // silenced.
  engine->update_voice(quiet, 1e-4f, 1, kHere);
  EXPECT_EQ(engine->playing_count(), 1023u);
  EXPECT_TRUE(engine->is_voice_playing(quiet));  // silenced, not ended
  const uint64_t stopped_at = engine->voice_cursor(quiet).value();
  // Takes the slot that the quiet loop gave up, so the loop has none to return to.
  const uint32_t extra = engine->start_voice(clip, kLoopWhole, kNotPositioned);
  EXPECT_NE(extra, 0u);
  engine->update_voice(quiet, 0.5f, 1, kHere);  // the cap is reached: stays silenced
  EXPECT_EQ(engine->playing_count(), 1024u);
  engine->render(480);
  EXPECT_EQ(engine->voice_cursor(quiet).value(), stopped_at);
  engine->remove_voice(extra);
  // A freed slot is claimed by the next update that asks for an audible volume, so the update has
  // to be repeated after the removal.
  engine->update_voice(quiet, 0.5f, 1, kHere);
  EXPECT_EQ(engine->playing_count(), 1024u);
  engine->render(480);
  // Clip and engine both run at 48000 Hz and the pitch is 1, so 480 rendered frames move the
  // cursor by exactly 480 from where it stopped.
  EXPECT_EQ(engine->voice_cursor(quiet).value(), stopped_at + 480);

  engine->update_voice(ids[1], 0, 1, kHere);  // one heard slot stays free from here on
  uint64_t existing = 1024;
  while (existing < 8192) {
    const uint32_t id = engine->start_voice(clip, kLoopWhole, kNotPositioned);
    if (id == 0) break;
    // Each new voice occupies the one free heard slot until this silences it. Without this step
    // the next start would be refused at 1024 heard, far short of 8192.
    engine->update_voice(id, 0, 1, kHere);
    ++existing;
  }
  EXPECT_EQ(existing, 8192u);
  EXPECT_EQ(engine->voice_count(), existing);
  EXPECT_EQ(engine->playing_count(), 1023u);
  EXPECT_EQ(engine->start_voice(clip, kLoopWhole, kNotPositioned), 0u);  // a heard slot, but 8192 exist
  // Waking an existing voice needs only a heard slot, so it works even with 8192 voices in
  // existence.
  engine->update_voice(ids[1], 0.5f, 1, kHere);
  EXPECT_EQ(engine->playing_count(), 1024u);
}

// Fills the engine to both limits with voices at volume 0, then checks that the one audible tone
// comes through without gaps or distortion.
TEST(AudioEngine, AToneKeepsFrequencyAndLevelUnderFullLoad) {
  auto engine = offline_engine();
  const auto load = sine_clip(1000, kRate, kRate);
  uint64_t heard = 0, existing = 0;
  for (; existing < 8191; ++existing) {
    // The first 1023 are one-shots, which stay heard at volume 0. The others are loops, which are
    // silenced, so exactly one heard slot is left for the tone.
    const bool silent = existing >= 1023;
    const uint32_t id = engine->start_voice(load, silent ? kLoopWhole : kPlayOnce, kBalanceAndDistance);
    ASSERT_NE(id, 0u);
    engine->update_voice(id, 0, 1, {float(existing % 50), 0, 5});
    heard += silent ? 0 : 1;
  }
  const uint32_t tone = engine->start_voice(sine_clip(440, 22050, 22050), kPlayOnce, kNotPositioned);
  ASSERT_NE(tone, 0u);
  // The tone brings the totals to 1024 heard and 8192 existing.
  ++heard, ++existing;
  EXPECT_EQ(engine->voice_count(), existing);
  EXPECT_EQ(engine->playing_count(), heard);
  engine->update_voice(tone, 1, 1, kHere);
  const std::vector<float> left = channel(engine->render(kRate / 5), 2, 0);
  int poor = 0;
  // Checks 10 ms windows one by one, so a short dropout is not averaged away. The 9600 frames hold
  // 20 windows; the first is skipped, which leaves 19.
  for (size_t from = 480; from + 480 <= left.size(); from += 480) {
    const std::vector<float> window(left.begin() + from, left.begin() + from + 480);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. A window is poor if it is
    // more than 10 percent off that, or if less than 0.9 of it is the 440 Hz tone.
    if (tone_share(window, 440, kRate) < 0.9 || std::fabs(rms(window) / (0.5 / std::sqrt(2)) - 1) > 0.1)
      ++poor;
  }
  EXPECT_EQ(poor, 0);
}

// Follows voices to their end: a one-shot that finishes, a loop that is released, and a silenced
// loop that cannot play out.
TEST(AudioEngine, ReleasedLoopsPlayOutAndAreReaped) {
  auto engine = offline_engine();
  const auto clip = sine_clip(440, kRate, 1000);
  const uint32_t loop = engine->start_voice(clip, kLoopWhole, kNotPositioned);
  const uint32_t once = engine->start_voice(clip, kPlayOnce, kNotPositioned);
  engine->update_voice(loop, 1, 1, kHere);
  engine->update_voice(once, 0, 1, kHere);  // a one-shot is never silenced
  EXPECT_EQ(engine->playing_count(), 2u);
  // The clip is 1000 frames long, so 3000 frames end the one-shot and take the loop round three
  // times.
  engine->render(3000);
  EXPECT_TRUE(engine->is_voice_playing(loop));
  EXPECT_FALSE(engine->is_voice_playing(once));
  engine->release_voice(loop);
  // A released loop has at most one pass of 1000 frames left, so 1100 are enough to finish it.
  engine->render(1100);
  EXPECT_FALSE(engine->is_voice_playing(loop));
  engine->reap_finished_voices();
  EXPECT_EQ(engine->voice_count(), 0u);
  EXPECT_EQ(engine->playing_count(), 0u);

  const uint32_t silenced = engine->start_voice(clip, kLoopWhole, kNotPositioned);
  engine->update_voice(silenced, 0, 1, kHere);
  engine->release_voice(silenced);  // it would never reach its end
  // The voice is gone straight after the release, with no render or reap in between.
  EXPECT_EQ(engine->voice_count(), 0u);
  EXPECT_FALSE(engine->voice_cursor(silenced));

  const uint32_t sought = engine->start_voice(clip, kLoopWhole, kNotPositioned);
  engine->seek_voice(sought, 1500);
  // A seek past the end of a loop wraps round: 1500 modulo 1000 is 500.
  EXPECT_EQ(engine->voice_cursor(sought), 500u);
}

TEST(AudioEngine, PauseHoldsEveryVoiceWhereItIs) {
  auto engine = offline_engine();
  const uint32_t id = engine->start_voice(sine_clip(440, kRate, kRate), kPlayOnce, kNotPositioned);
  engine->update_voice(id, 1, 1, kHere);
  engine->render(480);
  engine->set_paused(true);
  // Rendering still returns frames while paused, but they are exact silence and the cursor stays
  // at 480.
  EXPECT_EQ(rms(engine->render(480)), 0);
  EXPECT_EQ(engine->voice_cursor(id), 480u);
  engine->set_paused(false);
  EXPECT_GT(rms(engine->render(480)), 0.3);
  engine->set_master_volume(0.5f);
  EXPECT_EQ(engine->master_volume(), 0.5f);
  engine->set_master_volume(std::numeric_limits<float>::quiet_NaN());
  // A volume that is not a number is taken as silence, unlike such a pitch, which keeps the
  // previous value.
  EXPECT_EQ(engine->master_volume(), 0.0f);
}

// The clip is a rising ramp, so the loudest sample shows how far playback got: up to the loop's
// end at 2000 while looping, and beyond it after the release.
TEST(AudioEngine, RegionLoopPlaysPastItsEndOnceReleased) {
  test_support::TempDir dir("tarvelo-region-loop");
  ASSERT_EQ(test_support::run("python3 " + quote(test_support::test_data() + "/make_marker_wavs.py") + " " +
                              quote(dir.path())),
            0);
  const std::string bytes = test_support::read_file(dir.path() / "ramp_loop_48k.wav");
  const std::shared_ptr<const AudioClip> clip = decode_clip(bytes.data(), bytes.size());
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->loop_end, 2000u);
  auto engine = offline_engine();
  const uint32_t id = engine->start_voice(clip, kLoopRegion, kNotPositioned);
  engine->update_voice(id, 1, 1, kHere);
  // Sample i holds 10 i / 32768: the mix tells the frame played.
  auto frame_of = [](float v) { return double(v) * 32768 / 10; };
  // 6000 frames are three times the loop's end, so a voice that failed to turn back would show
  // frames beyond 2000.
  const std::vector<float> looped = channel(engine->render(6000), 2, 0, 1100);
  double highest = 0;
  for (float v : looped) highest = std::max(highest, frame_of(v));
  EXPECT_LT(highest, 2001);
  EXPECT_GT(highest, 1990);
  engine->release_voice(id);
  // Wherever in the loop the voice was, 3100 frames carry it past 2990 and on to its end.
  const std::vector<float> released = channel(engine->render(3100), 2, 0);
  highest = 0;
  for (float v : released) highest = std::max(highest, frame_of(v));
  EXPECT_GT(highest, 2990);
  EXPECT_FALSE(engine->is_voice_playing(id));
}

// Opens the engine with default options on a machine without a sound card. It must stay closed,
// and each call on it must return a harmless value: no voice, volume 0 and an empty mix.
TEST(AudioEngine, WithoutAPlaybackDeviceTheEngineStaysClosed) {
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  // The sound library's own complaints stay off the error stream: our one line says it all.
  ::testing::internal::CaptureStderr();
  // Built while the error stream is captured, since opening the device is when the sound library
  // would print.
  AudioEngine engine{EngineOptions{}};
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(engine.is_open());
  EXPECT_EQ(engine.status_text(), "no audio playback device");
  EXPECT_EQ(engine.start_voice(sine_clip(440, kRate, 100), kPlayOnce, kNotPositioned), 0u);
  engine.set_master_volume(1);
  EXPECT_EQ(engine.master_volume(), 0.0f);
  EXPECT_TRUE(engine.render(100).empty());
  EXPECT_EQ(engine.voice_count(), 0u);

  std::ostringstream out;
  EXPECT_FALSE(open_sound(false, out));
  EXPECT_EQ(out.str(), "sound: no audio playback device, running silent\n");
  EXPECT_TRUE(open_sound(true, out));  // offline always opens
}

// A null clip and a clip with no frames both return id 0, the value for a refused start, and id 0
// is never a playing voice.
TEST(AudioEngine, EmptyClipsAreRefused) {
  auto engine = offline_engine();
  EXPECT_EQ(engine->start_voice(nullptr, kPlayOnce, kNotPositioned), 0u);
  EXPECT_EQ(engine->start_voice(std::make_shared<AudioClip>(), kPlayOnce, kNotPositioned), 0u);
  EXPECT_FALSE(engine->is_voice_playing(0));
}

}  // namespace
}  // namespace tarvelo::audio
