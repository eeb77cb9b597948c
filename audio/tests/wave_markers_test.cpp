// Loop regions from WAVE files that an independent script writes from the RIFF layout.
#include "tarvelo/audio/audio_clip.h"

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::audio {
namespace {

using namespace std::string_literals;

using test_support::quote;

class WaveMarkers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir("tarvelo-wave-markers");
    ASSERT_EQ(test_support::run("python3 " + quote(test_support::test_data() + "/make_marker_wavs.py") + " " +
                                quote(dir_->path())),
              0);
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::shared_ptr<AudioClip> decode(const std::string& name, std::string* error = nullptr) {
    const std::string bytes = test_support::read_file(dir_->path() / name);
    return decode_clip(bytes.data(), bytes.size(), error);
  }

  static test_support::TempDir* dir_;
};
test_support::TempDir* WaveMarkers::dir_ = nullptr;

TEST_F(WaveMarkers, LoopRegions) {
  struct Case {
    const char* file;
    uint64_t start, end;
  } cases[] = {
      {"smpl_loop.wav", 1000, 2000},         // the file's loop end is inclusive
      {"reversed_loop_cues.wav", 300, 800},  // a reversed loop gives way to the cues
      {"one_cue.wav", 0, 0},                 //
      {"loop_past_end.wav", 1000, 3000},     // cut at the last frame
      {"loop_starts_past_end.wav", 0, 0},    // nothing left once cut
      {"odd_chunk_first.wav", 1000, 2000},   // odd chunks are padded to even length
      {"cue_count_huge.wav", 100, 200},      // the count is bounded by the chunk
      {"loop_end_all_bits.wav", 10, 3000},   // end + 1 does not wrap to 0
  };
  for (const Case& c : cases) {
    const auto clip = decode(c.file);
    ASSERT_TRUE(clip) << c.file;
    EXPECT_EQ(clip->frames, 3000u) << c.file;
    EXPECT_EQ(clip->loop_start, c.start) << c.file;
    EXPECT_EQ(clip->loop_end, c.end) << c.file;
  }
}

TEST_F(WaveMarkers, FilesWithoutSamples) {
  std::string error;
  EXPECT_FALSE(decode("no_frames.wav", &error));
  EXPECT_EQ(error, "sound file has no samples");
  EXPECT_FALSE(decode_clip("", 0, &error));
  EXPECT_EQ(error, "unsupported or damaged sound file");
}

TEST(WaveMarkerBytes, TruncatedChunksAreReadOnlyInsideTheFile) {
  // A "cue " chunk that promises two points while the file ends inside the second.
  std::string bytes = "RIFF\0\0\0\0WAVEcue \x34\0\0\0\x02\0\0\0"s;
  std::string record(24, '\0');
  record[20] = 5;
  bytes += record + record.substr(0, 10);
  AudioClip clip;
  clip.frames = 100;
  read_wave_markers(bytes.data(), bytes.size(), clip);
  EXPECT_EQ(clip.loop_start, 0u);
  EXPECT_EQ(clip.loop_end, 0u);
}

}  // namespace
}  // namespace tarvelo::audio
