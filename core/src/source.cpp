#include "tarvelo/core/source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tarvelo/core/decimal.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::core {

namespace {

constexpr std::int64_t kUnixToFileTimeSeconds = 11644473600;

void log_bad_name(const std::filesystem::path& path) {
  std::fprintf(stderr, "vfs: skipping a file name that is not valid utf-8: %s\n", path.c_str());
}

std::int64_t file_time(const struct stat& st) {
  return (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kUnixToFileTimeSeconds) * 10'000'000 +
         st.st_mtim.tv_nsec / 100;
}

// One folder of a walk, relative to the source root.
struct WalkFolder {
  std::string native;    // bytes as on disk, '/' between names
  std::string location;  // as UTF-8 with '/' separators; only when `utf8`
  bool utf8 = true;
  bool backslash = false;             // `location` is not `native`: a name held a backslash
  std::optional<VirtualPath> joined;  // the mount point joined with `location`
};

struct Walk {
  SourceEntries& entries;
  const VirtualPath& mount_point;
  const std::filesystem::path& root;
  FolderStamps stamps;
  std::string within;    // canonical; links that lead inside it are followed
  std::string own_root;  // canonical; so are links that stay inside the source
  bool outside = false;
  // The folders being walked, by device and inode: a link back to one of them is not entered again.
  std::vector<std::pair<dev_t, ino_t>>* open_folders = nullptr;
};

bool is_dot_name(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void append_name(std::string& path, std::string_view name, bool generic) {
  if (!path.empty()) path.push_back('/');
  const std::size_t at = path.size();
  path.append(name);
  if (generic) std::replace(path.begin() + static_cast<std::ptrdiff_t>(at), path.end(), '\\', '/');
}

std::string canonical_text(const std::filesystem::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool lies_in(const std::string& target, const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "/") return true;
  return target == folder || (target.starts_with(folder) && target[folder.size()] == '/');
}

// Whether what `link` leads to may be read; a refusal is named on the log.
bool link_target_allowed(const std::filesystem::path& link, const std::string& within,
                         const std::string& own_root, bool outside) {
  const std::string target = canonical_text(link);
  if (target.empty()) return false;
  if (outside || lies_in(target, within) || lies_in(target, own_root)) return true;
  std::fprintf(stderr,
               "vfs: not following a link that leads out of the installation: %s -> %s (outsidelinks = yes "
               "in [vfs] of tarvelo.ini follows it)\n",
               link.c_str(), target.c_str());
  return false;
}

bool link_allowed(const Walk& walk, const WalkFolder& folder, std::string_view name) {
  std::string native = folder.native;
  append_name(native, name, false);
  return link_target_allowed(walk.root / native, walk.within, walk.own_root, walk.outside);
}

// The mount point joined with `location`, the path of `name` in `folder`: the same as joining the
// whole relative path, but without taking the folder's part apart again for every file.
std::optional<VirtualPath> join_child(const Walk& walk, const WalkFolder& folder, std::string_view name,
                                      const std::string& location) {
  // A backslash is a separator to the join (so "..\\x" climbs); a drive-like second byte only
  // counts at the start of the whole path.
  if (name.find('\\') != std::string_view::npos) return walk.mount_point.join(location);
  if (!folder.joined) return std::nullopt;
  if (folder.location.empty() && name.size() >= 2 && name[1] == ':') return std::nullopt;
  VirtualPath path;
  path.above_root = folder.joined->above_root;
  path.text.reserve(folder.joined->text.size() + 1 + name.size());
  path.text = folder.joined->text;
  path.key.reserve(path.text.capacity());
  path.key = folder.joined->key;
  if (!path.text.empty()) {
    path.text.push_back('/');
    path.key.push_back('/');
  }
  path.text.append(name);
  path.key.append(to_lower_utf8(name));
  return path;
}

void add_walked_file(const Walk& walk, const WalkFolder& folder, std::string_view name,
                     const struct stat* st) {
  if (!folder.utf8 || !is_valid_utf8(name)) {
    std::string native = folder.native;
    append_name(native, name, false);
    log_bad_name(walk.root / native);
    return;
  }
  std::string location = folder.location;
  append_name(location, name, true);
  auto joined = join_child(walk, folder, name, location);
  if (!joined || joined->text.empty()) return;
  SourceEntry entry;
  entry.text = std::move(joined->text);
  entry.location = std::move(location);
  if (st) {
    entry.size = static_cast<std::uint64_t>(st->st_size);
    entry.stamp = file_time(*st);
  } else {
    entry.deferred = true;
  }
  walk.entries.insert_or_assign(std::move(joined->key), std::move(entry));
}

// Takes `fd`. False when the walk has to end: any error but a sub-folder that may not be read.
bool walk_folder(const Walk& walk, int fd, const WalkFolder& folder) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  const int at = ::dirfd(dir);
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      ok = errno == 0;
      break;
    }
    if (is_dot_name(e->d_name)) continue;
    const std::string_view name(e->d_name);
    // The listing's own type spares a look at the file; only an unknown type needs one.
    unsigned char type = e->d_type;
    struct stat st {};
    bool have_stat = false;
    if (type == DT_UNKNOWN) {
      if (::fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISLNK(st.st_mode) ? DT_LNK
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_UNKNOWN;
      have_stat = type == DT_REG;
    }
    bool linked_folder = false;
    if (type == DT_LNK) {
      // A link reads as what it leads to, when it leads where links may go.
      if (::fstatat(at, e->d_name, &st, 0) != 0) continue;
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
      if (!link_allowed(walk, folder, name)) continue;
      linked_folder = S_ISDIR(st.st_mode);
      if (linked_folder) type = DT_DIR;
    }
    if (type == DT_DIR) {
      // A folder that may not be read is skipped.
      const int sub =
          ::openat(at, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (linked_folder ? 0 : O_NOFOLLOW));
      if (sub < 0) {
        if (linked_folder || errno == EACCES || errno == EPERM) continue;
        ok = false;
        break;
      }
      struct stat folder_stat {};
      if (::fstat(sub, &folder_stat) != 0) {
        ::close(sub);
        continue;
      }
      const std::pair<dev_t, ino_t> id{folder_stat.st_dev, folder_stat.st_ino};
      if (std::find(walk.open_folders->begin(), walk.open_folders->end(), id) != walk.open_folders->end()) {
        ::close(sub);  // a link back to a folder of this walk: entering it would never end
        continue;
      }
      WalkFolder child;
      child.native = folder.native;
      append_name(child.native, name, false);
      child.utf8 = folder.utf8 && is_valid_utf8(name);
      child.backslash = folder.backslash || name.find('\\') != std::string_view::npos;
      if (child.utf8) {
        child.location = folder.location;
        append_name(child.location, name, true);
        child.joined = join_child(walk, folder, name, child.location);
      }
      walk.open_folders->push_back(id);
      const bool walked = walk_folder(walk, sub, child);
      walk.open_folders->pop_back();
      if (!walked) {
        ok = false;
        break;
      }
      continue;
    }
    if (type == DT_LNK) {
      // A link counts as the regular file it leads to, with that file's size and time.
      have_stat = true;
    } else if (type != DT_REG) {
      continue;
    }
    // A later look goes by `location`, which does not lead back to a name with a backslash.
    const bool later_finds_it = !folder.backslash && name.find('\\') == std::string_view::npos;
    if (!have_stat && (walk.stamps == FolderStamps::read || !later_finds_it)) {
      if (::fstatat(at, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      have_stat = true;
    }
    add_walked_file(walk, folder, name, have_stat ? &st : nullptr);
  }
  ::closedir(dir);
  return ok;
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
  source->links = templ.links;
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
  stamp.time = file_time(st);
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
                 const std::filesystem::path& directory, FolderStamps stamps, const LinkPolicy& links) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::pair<dev_t, ino_t>> open_folders;
  struct stat top {};
  if (::fstat(fd, &top) == 0) open_folders.emplace_back(top.st_dev, top.st_ino);
  WalkFolder start;
  const std::filesystem::path relative = directory.lexically_relative(root);
  if (relative != ".") start.native = relative.native();
  start.backslash = start.native.find('\\') != std::string::npos;
  try {
    start.location = to_generic_utf8(relative);
    if (relative == ".") start.location.clear();
    start.joined = mount_point.join(start.location);
  } catch (const Utf8ConversionError&) {
    start.utf8 = false;
  }
  const std::string within = canonical_text(links.within.empty() ? root : links.within);
  walk_folder(
      Walk{entries, mount_point, root, stamps, within, canonical_text(root), links.outside, &open_folders},
      fd, start);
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

std::shared_ptr<Source> open_folder_source(const Source& templ, FolderStamps stamps) {
  auto source = same_source(templ);
  std::error_code ec;
  if (std::filesystem::is_directory(source->root, ec)) {
    scan_folder(source->entries, source->mount_point, source->root, source->root, stamps, source->links);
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
    // A changed path that a link takes out of where links may go is not read again either.
    const LinkPolicy& links = source->links;
    if (fs::is_symlink(fs::symlink_status(on_disk, ec)) &&
        !link_target_allowed(on_disk, canonical_text(links.within.empty() ? source->root : links.within),
                             canonical_text(source->root), links.outside))
      continue;
    if (fs::is_directory(status)) {
      scan_folder(source->entries, source->mount_point, source->root, on_disk, FolderStamps::read,
                  source->links);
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

FileStamp Source::stamp_of(const SourceEntry& entry) const {
  if (!entry.deferred) return {entry.size, entry.stamp};
  return entry.later.get([&]() noexcept {
    try {
      return file_stamp(root / utf8_to_path(entry.location)).value_or(FileStamp{});
    } catch (...) {
      return FileStamp{};
    }
  });
}

std::filesystem::path Source::file_of(const SourceEntry& entry) const {
  return archive ? root : root / utf8_to_path(entry.location);
}

std::optional<std::string> Source::read_entry(const SourceEntry& entry, std::string* failure) const {
  if (archive) {
    if (zip && entry.index < zip->entries.size()) return zip->read_entry(zip->entries[entry.index], failure);
    if (failure) *failure = "Archive entry unavailable.";
    return std::nullopt;
  }
  const std::filesystem::path file = file_of(entry);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (failure) *failure = "Cannot open " + name + "/" + entry.location;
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
      if (failure) *failure = "Cannot read " + name + "/" + entry.location;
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
