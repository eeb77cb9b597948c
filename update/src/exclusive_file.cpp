#include "exclusive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "tarvelo/platform/durable_writes.h"

namespace tarvelo::update {

ExclusiveFile ExclusiveFile::create(const std::filesystem::path& path, mode_t mode) {
  // unlink takes a link itself away, never what it points to.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ExclusiveFile(-1);
  return create_new(path, mode);
}

ExclusiveFile ExclusiveFile::create_new(const std::filesystem::path& path, mode_t mode) {
  return ExclusiveFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

ExclusiveFile::~ExclusiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ExclusiveFile::write_all(const char* bytes, std::size_t count) {
  return fd_ >= 0 && platform::write_all(fd_, std::string_view(bytes, count));
}

bool ExclusiveFile::set_mode(mode_t mode) { return fd_ >= 0 && ::fchmod(fd_, mode) == 0; }

bool ExclusiveFile::close() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  // On the disk before anything is renamed over it: a crash then finds the whole file or none.
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace tarvelo::update
