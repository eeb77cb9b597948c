/*
 * Writes the new content to a temporary file beside the target and renames it over the target, so
 * a reader finds either the old file or the whole new one. If writing, flushing, closing or
 * renaming fails, the temporary file is removed and the old one stays as it was.
 */
#include "tarvelo/viewer/shell/settings/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarvelo::viewer {
namespace {

bool write_all(int fd, std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool replace_file(const std::filesystem::path& file, std::string_view bytes) {
  // The temporary file has to share the target's folder, because rename cannot cross file systems.
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  struct stat old {};
  const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : mode_t{0644};
  (void)::fchmod(fd, mode);  // mkstemp makes it private to the owner
  // Flushed before the rename, so that after a crash the name does not lead to content that never
  // reached the disk.
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when writing
  // failed.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), file.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace tarvelo::viewer
