#pragma once
// Positioned voices of multi-channel clips play the average of the channels.

#include "tarvelo/audio/audio_clip.h"

#include <map>
#include <memory>

namespace tarvelo::audio {

// One downmix per source clip, kept while the source clip lives.
class MonoDownmixes {
 public:
  std::shared_ptr<const AudioClip> get(const std::shared_ptr<const AudioClip>& clip);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const AudioClip> source;
    std::shared_ptr<const AudioClip> mono;
  };
  std::map<const AudioClip*, Entry> entries_;
};

}  // namespace tarvelo::audio
