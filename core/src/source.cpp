#include "tarvelo/core/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tarvelo/core/decimal.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::core {

namespace {

constexpr std::int64_t kUnixToFileTimeSeconds = 11644473600;

void log_bad_name(const std::filesystem::path& path) {
  std::fprintf(stderr, "vfs: skipping a file name that is not valid utf-8: %s\n", path.c_str());
}

// A new record of the same source as `templ`: what it is and where it is mounted, no contents.
std::shared_ptr<Source> same_source(const Source& templ) {
  auto source = std::make_shared<Source>();
  source->id = templ.id;
  source->name = templ.name;
  source->kind = templ.kind;
  source->priority = templ.priority;
  source->mount_order = templ.mount_order;
  source->root = templ.root;
  source->mount_point = templ.mount_point;
  return source;
}

}  // namespace

std::string_view source_kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::base:
      return "base";
    case SourceKind::folder:
      return "folder";
    case SourceKind::patch:
      return "patch";
    case SourceKind::mod:
      return "mod";
  }
  return "unknown";
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.time = (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kUnixToFileTimeSeconds) * 10'000'000 +
               st.st_mtim.tv_nsec / 100;
  return stamp;
}

void add_folder_entry(SourceEntries& entries, const VirtualPath& mount_point,
                      const std::filesystem::path& root, const std::filesystem::path& file,
                      std::uint64_t size, std::int64_t stamp) {
  const auto relative = file.lexically_relative(root);
  const auto joined = mount_point.join_native(relative);
  if (!joined || joined->text.empty()) return;
  SourceEntry entry;
  entry.text = joined->text;
  entry.location = to_generic_utf8(relative);
  entry.size = size;
  entry.stamp = stamp;
  entries.insert_or_assign(joined->key, std::move(entry));
}

void scan_folder(SourceEntries& entries, const VirtualPath& mount_point, const std::filesystem::path& root,
                 const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const auto stamp = file_stamp(it->path());
    if (!stamp) continue;
    try {
      add_folder_entry(entries, mount_point, root, it->path(), stamp->size, stamp->time);
    } catch (const Utf8ConversionError&) {
      log_bad_name(it->path());
    }
  }
}

std::optional<std::string> read_archive_file(const ZipArchive& archive, std::string_view lower_name) {
  for (const auto& entry : archive.entries) {
    if (to_lower_utf8(entry.name) == lower_name) return archive.read_entry(entry, nullptr);
  }
  return std::nullopt;
}

std::optional<std::int32_t> parse_pack_priority(std::string_view text) {
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (to_lower_utf8(key) != "priority") continue;

    // The first priority line decides, whether or not it parses.
    return parse_leading_int32(line.substr(eq + 1));
  }
  return std::nullopt;
}

std::optional<std::int32_t> read_pack_priority(const ZipArchive& archive) {
  const auto text = read_archive_file(archive, "tarvelo-pack.ini");
  if (!text) return std::nullopt;
  return parse_pack_priority(*text);
}

std::shared_ptr<Source> open_archive_source(const Source& templ) {
  auto source = same_source(templ);
  source->archive = templ.archive;
  source->archive_size = templ.archive_size;
  source->archive_time = templ.archive_time;

  const auto stamp = file_stamp(source->root);
  if (!stamp) {
    source->error = "archive not found";
    return source;
  }
  std::string error;
  auto zip = ZipArchive::open(source->root, &error);
  if (!zip) {
    source->error = error;
    return source;
  }
  source->archive_size = stamp->size;
  source->archive_time = stamp->time;
  if (const auto priority = read_pack_priority(*zip)) source->priority = *priority;

  source->entries.reserve(zip->entries.size());
  for (std::size_t i = 0; i < zip->entries.size(); ++i) {
    const ZipEntry& ze = zip->entries[i];
    if (!ze.name.empty() && ze.name.back() == '/') continue;
    // As in a folder, a name that is not UTF-8 is skipped: its key would fold into other
    // directories than its text (an overlong "/" becomes a real one), and the index would then
    // list a directory inside itself.
    if (!is_valid_utf8(ze.name)) {
      std::fprintf(stderr, "vfs: skipping an entry name that is not valid utf-8 in %s\n",
                   source->root.c_str());
      continue;
    }
    const auto joined = source->mount_point.join(ze.name);
    if (!joined || joined->text.empty()) continue;
    SourceEntry entry;
    entry.text = joined->text;
    entry.location = ze.name;
    entry.size = ze.uncompressed_size;
    entry.crc = ze.crc32;
    entry.index = static_cast<std::uint32_t>(i);
    source->entries.insert_or_assign(joined->key, std::move(entry));
  }
  source->zip = std::move(zip);
  return source;
}

std::shared_ptr<Source> open_folder_source(const Source& templ) {
  auto source = same_source(templ);
  std::error_code ec;
  if (std::filesystem::is_directory(source->root, ec)) {
    scan_folder(source->entries, source->mount_point, source->root, source->root);
  } else {
    source->error = "folder not found";
  }
  return source;
}

std::shared_ptr<Source> rescan_source(const Source& folder, const std::set<std::filesystem::path>& changed) {
  namespace fs = std::filesystem;
  auto source = std::make_shared<Source>(folder);
  for (const auto& relative : changed) {
    std::optional<VirtualPath> joined;
    try {
      joined = source->mount_point.join_native(relative);
    } catch (const Utf8ConversionError&) {
      log_bad_name(relative);
      continue;
    }
    if (!joined) continue;
    const std::string prefix = joined->key + "/";
    for (auto it = source->entries.begin(); it != source->entries.end();) {
      if (it->first == joined->key || it->first.compare(0, prefix.size(), prefix) == 0) {
        it = source->entries.erase(it);
      } else {
        ++it;
      }
    }
    const fs::path on_disk = source->root / relative;
    std::error_code ec;
    const auto status = fs::status(on_disk, ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      scan_folder(source->entries, source->mount_point, source->root, on_disk);
    } else if (fs::is_regular_file(status)) {
      if (const auto stamp = file_stamp(on_disk)) {
        try {
          add_folder_entry(source->entries, source->mount_point, source->root, on_disk, stamp->size,
                           stamp->time);
        } catch (const Utf8ConversionError&) {
          log_bad_name(on_disk);
        }
      }
    }
  }
  return source;
}

std::optional<std::string> Source::read_entry(const SourceEntry& entry, std::string* error) const {
  if (archive) {
    if (zip && entry.index < zip->entries.size()) return zip->read_entry(zip->entries[entry.index], error);
    if (error) *error = "Archive entry unavailable.";
    return std::nullopt;
  }
  const std::filesystem::path file = root / utf8_to_path(entry.location);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "Cannot open " + name + "/" + entry.location;
    return std::nullopt;
  }
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
  // Read to the end, whatever size the scan saw: the file may have changed since.
  std::string bytes(expected + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      if (error) *error = "Cannot read " + name + "/" + entry.location;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  ::close(fd);
  return bytes;
}

}  // namespace tarvelo::core
