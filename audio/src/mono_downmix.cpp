/*
 * Averages a clip's channels into a one-channel copy and caches it under the clip's address. A
 * lookup with a live entry returns the stored copy; a miss builds one, stores it and then drops
 * the entries whose sources are gone.
 */
#include "mono_downmix.h"

namespace tarvelo::audio {

namespace {

std::shared_ptr<const AudioClip> downmix(const AudioClip& clip) {
  auto mono = std::make_shared<AudioClip>();
  mono->channels = 1;
  mono->sample_rate = clip.sample_rate;
  mono->frames = clip.frames;
  mono->loop_start = clip.loop_start;
  mono->loop_end = clip.loop_end;
  mono->samples.resize(clip.frames);
  const float* in = clip.samples.data();
  for (uint64_t n = 0; n < clip.frames; ++n) {
    float sum = 0;
    // The pointer runs on through the interleaved samples from frame to frame; a stereo frame of
    // 0.2 and 0.6 becomes 0.4.
    for (uint32_t c = 0; c < clip.channels; ++c) sum += *in++;
    mono->samples[n] = sum / float(clip.channels);
  }
  return mono;
}

}  // namespace

std::shared_ptr<const AudioClip> MonoDownmixes::get(const std::shared_ptr<const AudioClip>& clip) {
  // An address can be reused by a later clip: the entry counts only while its source lives.
  if (auto found = entries_.find(clip.get()); found != entries_.end() && !found->second.source.expired())
    return found->second.mono;
  std::shared_ptr<const AudioClip> mono = downmix(*clip);
  entries_[clip.get()] = Entry{clip, mono};
  std::erase_if(entries_, [](const auto& entry) { return entry.second.source.expired(); });
  return mono;
}

}  // namespace tarvelo::audio
