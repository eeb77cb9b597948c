// Extraction into the per-user cache. Native libraries are loaded from here later, so the cache
// is private to its user, never follows links, and a cached copy is trusted only when its size
// and CRC-32 match the entry.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/zip_archive.h"
#include "vfs_impl.h"

namespace tarvelo::core {

namespace {

namespace fs = std::filesystem;

// Makes the directory when missing; it must then be a real directory owned by us.
bool ensure_own_directory(const fs::path& dir, bool make_private, std::string* error) {
  // An existing path is accepted here and judged by the checks below, which also covers another
  // process creating it first.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create " + dir.native() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat looks at the path itself, so a link to a directory fails S_ISDIR and is refused.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    if (error) *error = "extraction cache is not a private directory: " + dir.native();
    return false;
  }
  // Masks the group and other bits: mode 0755 leaves 055, so the directory is set to 0700.
  if (make_private && (st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    if (error) *error = "extraction cache is not a private directory: " + dir.native();
    return false;
  }
  return true;
}

// A regular file (not a link) whose size and CRC-32 match.
bool cached_copy_matches(const fs::path& target, const SourceEntry& entry) {
  // O_NOFOLLOW makes the open fail on a link, and fstat then examines the same open file that is
  // read, even if the name is replaced meanwhile.
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Size is compared before reading, so a copy of the wrong length costs no read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            static_cast<std::uint64_t>(st.st_size) == entry.size;
  if (ok) {
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      // End of file or an error leaves used short, and the copy then counts as not matching.
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
    }
    ok = used == bytes.size() && crc32_of(bytes) == entry.crc;
  }
  ::close(fd);
  return ok;
}

// The process id separates processes and the counter separates calls within one. The random part
// avoids names left by an earlier process with the same id.
std::string unique_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + "." +
         std::to_string(rng() & 0xFFFFFFFF);
}

}  // namespace

// Gives a real file for a path. Folder files are returned where they lie; archive entries are
// unpacked below "extracted" in a directory named by the archive's key. The loaded index is held
// throughout, which keeps the source and entry pointers valid.
std::optional<fs::path> Vfs::extract_to_file(const VirtualPath& path, const fs::path& cache_directory,
                                             std::string* error) const {
  const auto index = impl_->load();
  const auto f = index->files.find(path.key);
  if (f == index->files.end()) {
    if (error) *error = "Not found: " + path.text;
    return std::nullopt;
  }
  const Source& source = *f->second.source;
  const SourceEntry& entry = *f->second.entry;
  if (!source.archive) return source.file_of(entry);

  // Root, size and time together identify the archive, so a replaced archive normally gets a new
  // directory instead of sharing the old one.
  const std::string stamp_text = to_generic_utf8(source.root) + "|" + std::to_string(source.archive_size) +
                                 "|" + std::to_string(source.archive_time);
  const fs::path cache_root = cache_directory / "extracted";
  const fs::path relative = utf8_to_path(entry.text);
  const fs::path target = cache_root / extract_cache_key(stamp_text) / relative;

  std::error_code ec;
  fs::create_directories(cache_directory, ec);
  if (!ensure_own_directory(cache_root, true, error)) return std::nullopt;
  fs::path dir = cache_root / extract_cache_key(stamp_text);
  if (!ensure_own_directory(dir, false, error)) return std::nullopt;
  // Parents are created and checked from the top down: for "a/b/c.so" first "a", then "a/b". An
  // entry at the top level has no parents and skips the loop.
  for (const auto& part : relative.parent_path()) {
    dir /= part;
    if (!ensure_own_directory(dir, false, error)) return std::nullopt;
  }

  if (cached_copy_matches(target, entry)) return target;

  auto bytes = source.read_entry(entry, error);
  if (!bytes) return std::nullopt;

  // The temporary file sits beside the target, so the rename stays on one file system and swaps in
  // a complete file; readers of the target do not see a half-written one.
  fs::path temp = target;
  temp += unique_suffix();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  bool written = fd >= 0;
  std::size_t done = 0;
  while (written && done < bytes->size()) {
    const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some write errors are reported only by close, so its result counts too.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    // Without a descriptor this call created nothing, and the name may belong to another file.
    if (fd >= 0) ::unlink(temp.c_str());
    if (error) *error = "Cannot write " + to_generic_utf8(temp);
    return std::nullopt;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int code = errno;
    ::unlink(temp.c_str());
    if (error) *error = std::strerror(code);
    return std::nullopt;
  }
  return target;
}

}  // namespace tarvelo::core
