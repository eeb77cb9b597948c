/*
 * Puts the platform's folder watcher behind the core DirectoryWatcher interface, and declines
 * network drives by returning null with a message, so the caller must be ready to work without a
 * watcher.
 */
#include "tarvelo/core/directory_watcher.h"

#include "tarvelo/platform/directory_watcher.h"

namespace tarvelo::core::detail {

namespace {

class PlatformWatcher final : public DirectoryWatcher {
 public:
  explicit PlatformWatcher(std::unique_ptr<platform::DirectoryWatcher> watcher)
      : watcher_(std::move(watcher)) {}
  bool alive() const override { return watcher_->alive(); }

 private:
  std::unique_ptr<platform::DirectoryWatcher> watcher_;
};

}  // namespace

bool is_network_drive(const std::filesystem::path& path) {
  const std::string& text = path.native();
  // A path that starts with two backslashes counts as a network path by its text alone; other
  // paths are put to the platform.
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') return true;
  return platform::is_network_file_system(path);
}

std::unique_ptr<DirectoryWatcher> make_directory_watcher(const std::filesystem::path& directory,
                                                         WatchCallback callback, std::string* message) {
  if (is_network_drive(directory)) {
    if (message) *message = "network drive: polled";
    return nullptr;
  }
  // The callback moves into an adapter that rebuilds each platform change as a WatchEvent,
  // overflow flag included.
  auto watcher = platform::DirectoryWatcher::create(
      directory,
      [cb = std::move(callback)](const platform::DirectoryChange& c) {
        cb(WatchEvent{c.path, c.overflow});
      },
      message);
  if (!watcher) return nullptr;
  return std::make_unique<PlatformWatcher>(std::move(watcher));
}

}  // namespace tarvelo::core::detail
