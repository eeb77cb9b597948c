#pragma once
// Change notification for a whole directory tree, over inotify. inotify watches one folder at a
// time, so the watcher adds a watch for every sub-folder, including ones created later, and
// reports what such a folder already holds when its watch arrives late.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarvelo::platform {

struct DirectoryChange {
  std::filesystem::path path;  // relative to the watched directory; empty on overflow
  bool overflow = false;       // changes were lost: anything below may have changed
};

class DirectoryWatcher {
 public:
  using Callback = std::function<void(const DirectoryChange&)>;

  // A watcher with its own thread, or null with a message. The callback runs on that thread.
  static std::unique_ptr<DirectoryWatcher> create(const std::filesystem::path& directory, Callback callback,
                                                  std::string* error);
  // Stops the thread; no callback runs after it returns. Never call it from the callback.
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // False once the watcher stopped delivering (the directory went away, a read failed).
  bool alive() const;

  struct Impl;

 private:
  explicit DirectoryWatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True for folders on network file systems, where change notification is unreliable.
bool is_network_file_system(const std::filesystem::path& path);

}  // namespace tarvelo::platform
