#pragma once
// Loads each sound file at most once and names each failure once.

#include "tarvelo/audio/audio_clip.h"

#include <iosfwd>
#include <memory>

namespace tarvelo::audio {

class ClipCache {
 public:
  // Failures are reported on `log` ("sound '<path>': <error>").
  explicit ClipCache(std::shared_ptr<const core::Vfs> vfs);
  ClipCache(std::shared_ptr<const core::Vfs> vfs, std::ostream& log);
  ~ClipCache();
  ClipCache(const ClipCache&) = delete;
  ClipCache& operator=(const ClipCache&) = delete;

  // Null for a file that failed, now or before.
  std::shared_ptr<const AudioClip> get(const core::VirtualPath& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::audio
