#pragma once
// Mounted folders and zip archives, and the tables of their entries.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/core/zip_archive.h"

namespace tarvelo::core {

// First criterion of precedence: a higher kind wins over every lower one.
enum class SourceKind : std::uint8_t { base = 0, folder = 1, patch = 2, mod = 3 };

// "base", "folder", "patch", "mod", or "unknown".
std::string_view source_kind_name(SourceKind kind);

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t time = 0;  // 100 ns units since 1601-01-01
};

// The size and time of a folder file whose walk left them for later: read once, on first use, by
// whichever thread asks first; every later ask (and every copy made after it) sees the same values.
class DeferredStamp {
 public:
  DeferredStamp() = default;
  DeferredStamp(const DeferredStamp& other) noexcept { copy_from(other); }
  DeferredStamp& operator=(const DeferredStamp& other) noexcept {
    if (this != &other) copy_from(other);
    return *this;
  }

  // The stamp, reading it with `read` (which must not throw) the first time.
  template <typename Read>
  FileStamp get(Read&& read) const {
    for (;;) {
      std::uint8_t state = state_.load(std::memory_order_acquire);
      if (state == kRead) return value_;
      if (state == kUnread && state_.compare_exchange_strong(state, kReading, std::memory_order_acquire)) {
        value_ = read();
        state_.store(kRead, std::memory_order_release);
        state_.notify_all();
        return value_;
      }
      if (state == kReading) state_.wait(kReading, std::memory_order_acquire);
    }
  }
  bool was_read() const { return state_.load(std::memory_order_acquire) == kRead; }

 private:
  static constexpr std::uint8_t kUnread = 0, kReading = 1, kRead = 2;
  void copy_from(const DeferredStamp& other) noexcept {
    const bool read = other.was_read();
    if (read) value_ = other.value_;
    state_.store(read ? kRead : kUnread, std::memory_order_release);
  }
  mutable std::atomic<std::uint8_t> state_{kUnread};
  mutable FileStamp value_;  // written once, before state_ becomes kRead
};

struct SourceEntry {
  std::string text;      // virtual path text, spelling as found
  std::string location;  // folder: path relative to root with '/'; archive: the stored name
  // Of a deferred entry both stay 0: ask Source::stamp_of.
  std::uint64_t size = 0;
  std::int64_t stamp = 0;   // folder: last-write time, 100 ns units since 1601
  std::uint32_t crc = 0;    // archive: CRC-32 of the entry
  std::uint32_t index = 0;  // archive: position in the central directory
  bool deferred = false;    // folder file whose size and time are read on first use
  DeferredStamp later{};
};

using SourceEntries = std::unordered_map<std::string, SourceEntry>;

// Never changed once handed to an index; a rescan makes a new record with the same id.
// Where a folder walk follows symbolic links: always when they lead inside `within` (the
// installation; empty means the source's own root), outside it only when `outside` allows it.
struct LinkPolicy {
  std::filesystem::path within;
  bool outside = false;
};

struct Source {
  std::uint64_t id = 0;
  std::string name;
  SourceKind kind = SourceKind::folder;
  std::int32_t priority = 0;
  std::uint64_t mount_order = 0;
  bool archive = false;
  std::filesystem::path root;
  VirtualPath mount_point;
  LinkPolicy links;
  SourceEntries entries;
  std::optional<ZipArchive> zip;
  std::uint64_t archive_size = 0;
  std::int64_t archive_time = 0;
  std::string error;

  std::optional<std::string> read_entry(const SourceEntry& entry, std::string* error) const;
  // The real file that holds the entry: the folder's own file, or the archive.
  std::filesystem::path file_of(const SourceEntry& entry) const;
  // The entry's size and time; a deferred one's are read from disk on first use ({0, 0} when the
  // file can no longer be looked at).
  FileStamp stamp_of(const SourceEntry& entry) const;
};

// Whether a folder walk reads every file's size and time as it goes, or leaves a plain file's for
// its first use. Change detection compares stamps taken at walk time, so a watched source reads.
enum class FolderStamps : std::uint8_t { read, deferred };

// Present when the path (links followed) is a regular file whose size and time could be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

void scan_folder(SourceEntries& entries, const VirtualPath& mount_point, const std::filesystem::path& root,
                 const std::filesystem::path& directory, FolderStamps stamps = FolderStamps::read,
                 const LinkPolicy& links = {});

// Throws Utf8ConversionError for a name that is not valid UTF-8.
void add_folder_entry(SourceEntries& entries, const VirtualPath& mount_point,
                      const std::filesystem::path& root, const std::filesystem::path& file,
                      std::uint64_t size, std::int64_t stamp);

std::optional<std::string> read_archive_file(const ZipArchive& archive, std::string_view lower_name);
std::optional<std::int32_t> read_pack_priority(const ZipArchive& archive);

// The "priority" line of a pack description text.
std::optional<std::int32_t> parse_pack_priority(std::string_view text);

std::shared_ptr<Source> open_archive_source(const Source& templ);
// A folder source scanned afresh (or carrying "folder not found") with the identity of templ.
std::shared_ptr<Source> open_folder_source(const Source& templ, FolderStamps stamps = FolderStamps::read);
std::shared_ptr<Source> rescan_source(const Source& folder, const std::set<std::filesystem::path>& changed);

}  // namespace tarvelo::core
