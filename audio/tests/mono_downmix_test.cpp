// One downmix per live source clip, swept once its source is gone.
#include "mono_downmix.h"

#include <gtest/gtest.h>

namespace tarvelo::audio {
namespace {

std::shared_ptr<const AudioClip> stereo(float left, float right) {
  auto clip = std::make_shared<AudioClip>();
  clip->channels = 2;
  clip->sample_rate = 22050;
  clip->frames = 2;
  clip->loop_start = 0;
  clip->loop_end = 1;
  clip->samples = {left, right, left, right};
  return clip;
}

TEST(MonoDownmixes, AveragesOnceAndIsSweptWithItsSource) {
  MonoDownmixes downmixes;
  auto a = stereo(1, 0);
  const auto mono = downmixes.get(a);
  ASSERT_EQ(mono->channels, 1u);
  EXPECT_EQ(mono->frames, 2u);
  EXPECT_EQ(mono->loop_end, 1u);
  EXPECT_FLOAT_EQ(mono->samples[0], 0.5f);
  EXPECT_EQ(downmixes.get(a), mono);  // the second positioned voice reuses it
  a.reset();
  auto b = stereo(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(downmixes.get(b)->samples[1], 0.5f);
  EXPECT_EQ(downmixes.size(), 1u);
}

}  // namespace
}  // namespace tarvelo::audio
