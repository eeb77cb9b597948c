#pragma once
// Process descriptors: a waitable handle on another process, readable once it has ended (for a
// parent or a child alike). Header-only for the DLL host, which watches its client with one.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "tarvelo/platform/poll_wait.h"
#include "tarvelo/platform/unique_fd.h"

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434  // the same number on every architecture
#endif

namespace tarvelo::platform {

// Empty (errno set) when the process does not exist or the kernel has no process descriptors.
inline UniqueFd open_pidfd(pid_t pid) {
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// True once `fd` is readable (for a process descriptor: the process has ended) within
// `timeout_ms` (negative: no limit).
inline bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return PollDeadline(timeout_ms).poll(&p, 1) > 0;
}

}  // namespace tarvelo::platform
