#pragma once
// Private state of the content file system.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "published.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::core {

class Vfs::Impl {
 public:
  struct SourceSlot {
    std::uint64_t id = 0;
    std::shared_ptr<const Source> source;
    std::size_t pack_dir = 0;
    bool from_pack_dir = false;
    bool dirty = false;
    std::set<std::filesystem::path> changed;
    bool reopen = false;
    std::optional<FileStamp> pending_stamp;
    bool polled = false;
  };

  struct PackDirectory {
    std::filesystem::path path;
    SourceKind kind = SourceKind::base;
    bool dirty = false;
    bool polled = false;
  };

  std::mutex mutex;
  std::vector<SourceSlot> slots;
  std::vector<PackDirectory> pack_dirs;
  std::uint64_t next_source_id = 1;
  std::uint64_t next_mount_order = 0;
  std::uint64_t next_generation = 1;
  Published<const VfsIndex> index{std::make_shared<const VfsIndex>()};

  // The reads counted while `counting` is on: each file's real file and bytes, by key.
  struct CountedRead {
    std::filesystem::path file;
    std::uint64_t bytes = 0;
  };
  std::atomic<bool> counting{false};
  std::mutex reads_mutex;
  std::unordered_map<std::string, CountedRead> reads;
  std::uint64_t read_calls = 0;
  void count_read(const std::string& key, const FileRef& file, std::uint64_t size);

  std::mutex changes_mutex;
  std::vector<VirtualPath> pending_changes;

  struct QueuedEvent {
    std::uint64_t watch = 0;
    detail::WatchEvent event;
  };

  struct Watch {
    enum class Kind { folder_root = 0, pack_directory = 1, archive_folder = 2 };
    Kind kind = Kind::folder_root;
    std::uint64_t target = 0;
    std::filesystem::path directory;
    std::unique_ptr<detail::DirectoryWatcher> watcher;
    // Back-off for a watcher that keeps dying.
    int failures = 0;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point retry_at;
  };

  std::int64_t debounce = 300;
  std::int64_t reconcile = 180;
  std::int64_t poll = 5;
  WatchOptions options;
  std::vector<Watch> watches;
  std::mutex events_mutex;
  std::condition_variable cv;
  std::vector<QueuedEvent> events;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> watching{false};
  std::atomic<std::uint64_t> source_rescans{0};
  std::atomic<std::uint64_t> overflows{0};

  ~Impl();
  void stop_watching();
  std::unique_ptr<detail::DirectoryWatcher> make_watcher(std::size_t watch_index,
                                                         const std::filesystem::path& dir);
  // Caller holds mutex.
  void create_watches();
  void run();
  // Caller holds mutex.
  void apply_watch_event(const QueuedEvent& event);
  // Caller holds mutex.
  std::vector<VirtualPath> rescan_sources();
  void set_polled(const Watch& watch, bool polled);

  // Caller holds mutex.
  std::uint64_t add_source(const std::filesystem::path& root, MountOptions options, bool archive,
                           std::size_t pack_dir, bool from_pack_dir);
  // Caller holds mutex.
  // False when the directory could not be listed; its packs are then left as they were.
  bool scan_pack_directory(std::size_t pack_dir);
  // Caller holds mutex.
  std::vector<VirtualPath> rebuild_and_diff(const std::set<std::string>& candidate_keys);

  std::shared_ptr<const VfsIndex> load() const { return index.load(); }
};

}  // namespace tarvelo::core
