/*
 * Writes a whole buffer despite short or interrupted writes, and flushes a folder to disk so that
 * a rename inside it lasts. The flush is a best effort and reports nothing.
 */
#include "tarvelo/platform/durable_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelo::platform {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace tarvelo::platform
