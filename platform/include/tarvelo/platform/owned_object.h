#pragma once
// Objects in the shared-memory folder sit in a folder that everyone may write to: an object counts
// only when this user owns it and it is of the kind expected. Header-only for the DLL host.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvelo::platform {

// The error text of errno `error` in lower case, as the messages of this project are written.
inline std::string errno_text(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Empty when `fd` is owned by this user and of the kind `mode_kind` (S_IFREG, S_IFIFO); else why not.
inline std::string check_owned(int fd, mode_t mode_kind) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno_text(errno);
  if ((st.st_mode & S_IFMT) != mode_kind) return "not of the expected kind";
  if (st.st_uid != ::geteuid()) return "owned by another user";
  return {};
}

}  // namespace tarvelo::platform
