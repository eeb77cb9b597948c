#pragma once
// The watcher interface that hot reload relies on, over the platform's change notification.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarvelo::core::detail {

struct WatchEvent {
  std::filesystem::path path;  // relative to the watched directory; empty on overflow
  bool overflow = false;
};

class DirectoryWatcher {
 public:
  virtual ~DirectoryWatcher() = default;  // no callback runs after it returns
  virtual bool alive() const = 0;
};

using WatchCallback = std::function<void(const WatchEvent&)>;

// A watcher for the directory's whole subtree, or null with "network drive: polled",
// "cannot open directory for watching" or a message about a thread that could not start.
std::unique_ptr<DirectoryWatcher> make_directory_watcher(const std::filesystem::path& directory,
                                                         WatchCallback callback, std::string* message);

bool is_network_drive(const std::filesystem::path& path);

}  // namespace tarvelo::core::detail
