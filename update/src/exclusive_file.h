#pragma once
// A file made anew by this process alone: a stale one (or a link of that name) is removed first,
// and the open refuses anything that appeared meanwhile, so nothing is written through a link.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

namespace tarvelo::update {

class ExclusiveFile {
 public:
  static ExclusiveFile create(const std::filesystem::path& path, mode_t mode = 0644);
  // Only created, never replaced: for names nobody else should hold.
  static ExclusiveFile create_new(const std::filesystem::path& path, mode_t mode = 0644);
  ExclusiveFile(ExclusiveFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ExclusiveFile& operator=(ExclusiveFile&&) = delete;
  ~ExclusiveFile();

  bool ok() const { return fd_ >= 0; }
  bool write_all(const char* bytes, std::size_t count);
  // The exact mode, whatever the umask took away at the open.
  bool set_mode(mode_t mode);
  // Flushes to the disk and closes; false when the data may not have reached it.
  bool close();

 private:
  explicit ExclusiveFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tarvelo::update
