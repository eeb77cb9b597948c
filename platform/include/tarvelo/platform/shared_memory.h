#pragma once
// A POSIX shared-memory object mapped whole. The creator makes it exclusively, readable and
// writable by its owner only; an opener takes it only when it is this user's and large enough.
// Header-only: the 32-bit DLL host opens the client's view with it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "tarvelo/platform/owned_object.h"
#include "tarvelo/platform/unique_fd.h"

namespace tarvelo::platform {

class SharedMemory {
 public:
  // `name` is "/" and one file name; fails when anything of that name exists.
  static std::optional<SharedMemory> create(const std::string& name, std::size_t size, std::string* error) {
    UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return failed(error, "cannot create " + name + ": " + errno_text(errno));
    // The umask may have taken bits away; the owner needs both.
    if (::fchmod(fd.get(), 0600) != 0 || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
      const int e = errno;
      ::shm_unlink(name.c_str());
      return failed(error, "cannot size " + name + ": " + errno_text(e));
    }
    auto mapped = map(fd.get(), size, name, error);
    if (!mapped) ::shm_unlink(name.c_str());
    return mapped;
  }

  // An existing object; refused unless this user owns it, it is a plain object and holds `size` bytes.
  static std::optional<SharedMemory> open(const std::string& name, std::size_t size, std::string* error) {
    UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd) return failed(error, "cannot open " + name + ": " + errno_text(errno));
    if (std::string why = check_owned(fd.get(), S_IFREG); !why.empty())
      return failed(error, name + ": " + why);
    struct stat st {};
    // A shorter object would fault on the first access past its end.
    if (::fstat(fd.get(), &st) != 0 || static_cast<std::size_t>(st.st_size) < size)
      return failed(error, name + ": smaller than " + std::to_string(size) + " bytes");
    return map(fd.get(), size, name, error);
  }

  static bool unlink(const std::string& name) { return ::shm_unlink(name.c_str()) == 0; }

  SharedMemory(SharedMemory&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  SharedMemory& operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory() { release(); }

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  SharedMemory(void* data, std::size_t size) : data_(data), size_(size) {}

  static std::optional<SharedMemory> failed(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
  }

  static std::optional<SharedMemory> map(int fd, std::size_t size, const std::string& name,
                                         std::string* error) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return failed(error, "cannot map " + name + ": " + errno_text(errno));
    return SharedMemory(data, size);
  }

  void release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
  }

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tarvelo::platform
