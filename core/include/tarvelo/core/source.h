#pragma once
// Mounted folders and zip archives, and the tables of their entries.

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

struct SourceEntry {
  std::string text;      // virtual path text, spelling as found
  std::string location;  // folder: path relative to root with '/'; archive: the stored name
  std::uint64_t size = 0;
  std::int64_t stamp = 0;   // folder: last-write time, 100 ns units since 1601
  std::uint32_t crc = 0;    // archive: CRC-32 of the entry
  std::uint32_t index = 0;  // archive: position in the central directory
};

using SourceEntries = std::unordered_map<std::string, SourceEntry>;

// Never changed once handed to an index; a rescan makes a new record with the same id.
struct Source {
  std::uint64_t id = 0;
  std::string name;
  SourceKind kind = SourceKind::folder;
  std::int32_t priority = 0;
  std::uint64_t mount_order = 0;
  bool archive = false;
  std::filesystem::path root;
  VirtualPath mount_point;
  SourceEntries entries;
  std::optional<ZipArchive> zip;
  std::uint64_t archive_size = 0;
  std::int64_t archive_time = 0;
  std::string error;

  std::optional<std::string> read_entry(const SourceEntry& entry, std::string* error) const;
};

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t time = 0;  // 100 ns units since 1601-01-01
};

// Present when the path (links followed) is a regular file whose size and time could be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

void scan_folder(SourceEntries& entries, const VirtualPath& mount_point, const std::filesystem::path& root,
                 const std::filesystem::path& directory);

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
std::shared_ptr<Source> open_folder_source(const Source& templ);
std::shared_ptr<Source> rescan_source(const Source& folder, const std::set<std::filesystem::path>& changed);

}  // namespace tarvelo::core
