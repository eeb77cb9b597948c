// A clip read at the engine's rate: interpolation by the pitch, loops of the whole clip and of a
// region, the end of a clip played once, seeks and the cursor in clip frames.
#include "clip_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::audio {
namespace {

// Frame k holds k (and 100 + k on a second channel).
AudioClip ramp(uint32_t channels, uint64_t frames, uint32_t rate) {
  AudioClip clip;
  clip.channels = channels;
  clip.sample_rate = rate;
  clip.frames = frames;
  for (uint64_t k = 0; k < frames; ++k)
    for (uint32_t c = 0; c < channels; ++c) clip.samples.push_back(float(k + 100 * c));
  clip.loop_start = 2;
  clip.loop_end = 5;
  return clip;
}

std::vector<float> read(ClipReader& reader, uint64_t frames, ma_result* result = nullptr) {
  std::vector<float> out(frames * reader.clip->channels, -1.0f);
  ma_uint64 got = 0;
  const ma_result r = ma_data_source_read_pcm_frames(&reader, out.data(), frames, &got);
  if (result) *result = r;
  out.resize(got * reader.clip->channels);
  return out;
}

TEST(ClipReader, ResamplesLoopsAndEnds) {
  struct Case {
    const char* what;
    uint32_t clip_rate;
    float pitch;
    bool looping, region;
    std::vector<float> expected;
    bool ended;  // after these frames
  } cases[] = {
      {"the engine's rate", 48000, 1.0f, false, false, {0, 1, 2, 3, 4, 5, 6, 7}, true},
      {"half the rate", 24000, 1.0f, false, false, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}, false},
      {"a pitch of two", 48000, 2.0f, false, false, {0, 2, 4, 6}, true},
      {"the whole clip looped", 48000, 3.0f, true, false, {0, 3, 6, 1, 4, 7, 2, 5}, false},
      {"a region looped", 48000, 1.0f, true, true, {0, 1, 2, 3, 4, 2, 3, 4}, false},
      // Between the region's last frame and its first again, then wrapped into it.
      {"a region at 0.75", 24000, 1.5f, true, true, {0, 0.75f, 1.5f, 2.25f, 3, 3.75f, 3, 2.25f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AudioClip clip = ramp(1, 8, c.clip_rate);
    ClipReader reader;
    ASSERT_TRUE(init_clip_reader(reader, clip, 48000, c.region));
    reader.pitch = c.pitch;
    reader.looping = c.looping;
    EXPECT_EQ(read(reader, 8), c.expected);
    ma_result result = MA_SUCCESS;
    EXPECT_EQ(read(reader, 1, &result).empty(), c.ended);
    EXPECT_EQ(result, c.ended ? MA_AT_END : MA_SUCCESS);
    uninit_clip_reader(reader);
  }
}

TEST(ClipReader, RegionWrapsToItsStartAndReleaseRunsOnToTheEnd) {
  const AudioClip clip = ramp(2, 8, 24000);
  ClipReader reader;
  ASSERT_TRUE(init_clip_reader(reader, clip, 48000, true));
  reader.looping = true;
  ASSERT_TRUE(ma_data_source_seek_to_pcm_frame(&reader, 4) == MA_SUCCESS);
  ma_uint64 at = 0;
  ASSERT_EQ(ma_data_source_get_cursor_in_pcm_frames(&reader, &at), MA_SUCCESS);
  EXPECT_EQ(at, 4u);
  // From frame 4 towards the region's first frame (2), then on from there: both channels.
  EXPECT_EQ(read(reader, 3), (std::vector<float>{4, 104, 3, 103, 2, 102}));
  reader.looping = false;  // released: through frame 5 on to the clip's end
  const std::vector<float> rest = read(reader, 20);
  ASSERT_EQ(rest.size(), 2u * 11);         // 2.5, 3, … 7.5
  EXPECT_EQ(rest[rest.size() - 2], 7.0f);  // the last frame is held, not mixed with a first
  ma_result result = MA_SUCCESS;
  EXPECT_TRUE(read(reader, 1, &result).empty());
  EXPECT_EQ(result, MA_AT_END);
  uninit_clip_reader(reader);
}

}  // namespace
}  // namespace tarvelo::audio
