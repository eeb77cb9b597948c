#pragma once
// The content file system: one read-only, case-insensitive namespace over folders and zip packs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/directory_watcher.h"
#include "tarvelo/core/source.h"
#include "tarvelo/core/vfs_index.h"
#include "tarvelo/core/virtual_path.h"

namespace tarvelo::core {

struct MountOptions {
  SourceKind kind = SourceKind::folder;
  VirtualPath mount_point;
  std::int32_t priority = 0;
  std::string name;  // empty: the root's last component
  LinkPolicy links;  // folders only
};

struct VfsListEntry {
  VirtualPath path;
  bool is_directory = false;
  std::uint64_t size = 0;
};

// A listing without sizes, for callers that only need the names.
struct VfsName {
  VirtualPath path;
  bool is_directory = false;
};

struct FileOrigin {
  std::uint64_t source_id = 0;
  std::string source_name;
  SourceKind kind = SourceKind::folder;
  bool archive = false;
  std::filesystem::path file;  // the real file, or the archive
  std::string entry;           // location inside the archive; empty for folders
  std::uint64_t size = 0;
};

struct SourceInfo {
  std::uint64_t id = 0;
  std::string name;
  SourceKind kind = SourceKind::folder;
  std::int32_t priority = 0;
  bool archive = false;
  std::filesystem::path root;
  VirtualPath mount_point;
  std::uint64_t entry_count = 0;
  std::string error;
};

struct VfsStats {
  std::uint64_t generation = 0;
  std::uint64_t sources = 0;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t conflicts = 0;
  std::uint64_t source_rescans = 0;
  std::uint64_t overflows = 0;
  bool watching = false;
};

// The reads made while counting: each file once, however often it was read.
struct VfsReadTally {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // of those files, each once
  std::uint64_t reads = 0;  // every read, a file read again counted again
  // The real files read, each once, sorted: a file in a pack is named by its pack.
  std::vector<std::filesystem::path> real_files;
};

struct WatchOptions {
  std::int64_t debounce = 300;   // ms of quiet after the last change before a rescan
  std::int64_t reconcile = 180;  // s between full reconciles; below 1 switches them off
  std::int64_t poll = 5;         // s between checks of sources that have no watcher
  // Empty: the platform's watchers. Tests put their own here.
  std::function<std::unique_ptr<detail::DirectoryWatcher>(const std::filesystem::path&, detail::WatchCallback,
                                                          std::string*)>
      make_watcher;
};

class Vfs {
 public:
  Vfs();
  ~Vfs();
  Vfs(const Vfs&) = delete;
  Vfs& operator=(const Vfs&) = delete;

  // Mounted sources become visible with the next published index.
  std::uint64_t mount_folder(const std::filesystem::path& root, MountOptions options);
  std::uint64_t mount_archive(const std::filesystem::path& root, MountOptions options);
  void add_pack_directory(const std::filesystem::path& directory, SourceKind kind);
  void rebuild_index();

  // Queries read a snapshot of the published index and never take the file system's lock.
  bool exists(const VirtualPath& path) const;
  bool is_directory(const VirtualPath& path) const;
  std::vector<VfsListEntry> list(const VirtualPath& directory) const;
  // As list, without looking at any file's size.
  std::vector<VfsName> list_names(const VirtualPath& directory) const;
  std::optional<std::string> read(const VirtualPath& path, std::string* error = nullptr) const;
  std::optional<FileOrigin> source_of(const VirtualPath& path) const;
  std::vector<SourceInfo> sources() const;
  VfsStats stats() const;
  std::shared_ptr<const VfsIndex> snapshot() const;

  // Counts the reads from now on, what was counted before forgotten, until the tally is taken:
  // for a program's account of what its loading read.
  void count_reads();
  // What was counted; counting stops.
  VfsReadTally take_read_tally();

  // A real file with the content: the folder file itself, or a copy in the private cache.
  std::optional<std::filesystem::path> extract_to_file(const VirtualPath& path,
                                                       const std::filesystem::path& cache_directory,
                                                       std::string* error = nullptr) const;

  // Hot reload: watches every mounted source and pack directory and rescans what changed.
  // False, with a message, when the reload thread cannot start.
  bool start_watching(WatchOptions options, std::string* error = nullptr);
  // Paths whose winning copy changed since the last call, sorted by key, each once.
  std::vector<VirtualPath> take_changes();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// 64-bit FNV-1a over the text with the cache's own start value, as 16 lower-case hex digits.
std::string extract_cache_key(std::string_view text);

std::string_view version_string();

}  // namespace tarvelo::core
