/*
 * Looks a path up by its key and, the first time, loads the clip and stores the result whether it
 * succeeded or not, so a failed file is neither retried nor reported again.
 */
#include "tarvelo/audio/clip_cache.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"

#include <iostream>
#include <string>
#include <unordered_map>

namespace tarvelo::audio {

struct ClipCache::Impl {
  std::shared_ptr<const core::Vfs> vfs;
  // Not owned: the stream must outlive the cache.
  std::ostream* log;
  // By the path's key; null records a file that failed.
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips;
};

ClipCache::ClipCache(std::shared_ptr<const core::Vfs> vfs) : ClipCache(std::move(vfs), std::cout) {}
ClipCache::ClipCache(std::shared_ptr<const core::Vfs> vfs, std::ostream& log)
    : impl_(std::make_unique<Impl>(Impl{std::move(vfs), &log, {}})) {}
ClipCache::~ClipCache() = default;

std::shared_ptr<const AudioClip> ClipCache::get(const core::VirtualPath& path) {
  if (auto found = impl_->clips.find(path.key); found != impl_->clips.end()) return found->second;
  std::string error;
  std::shared_ptr<const AudioClip> clip = load_clip(*impl_->vfs, path, &error);
  if (!clip) *impl_->log << "sound '" << path.text << "': " << error << '\n';
  // Nothing is ever dropped, so a clip stays in memory at least as long as the cache.
  impl_->clips.emplace(path.key, clip);
  return clip;
}

size_t ClipCache::size() const { return impl_->clips.size(); }

}  // namespace tarvelo::audio
