#pragma once
// Loads each sound file at most once and names each failure once.

#include "tarvelo/audio/audio_clip.h"

#include <cstddef>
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
  // Files asked for so far, failures included.
  size_t size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::audio
