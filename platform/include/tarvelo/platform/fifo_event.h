#pragma once
// An auto-reset event between two processes on a named FIFO: a signal writes one byte, a wait
// takes one. The FIFO is opened for reading and writing without blocking on both sides, so neither
// open waits for the peer and the end of a peer is seen through its process descriptor instead.
// Header-only: the 32-bit DLL host opens the client's events with it.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "tarvelo/platform/owned_object.h"
#include "tarvelo/platform/poll_wait.h"
#include "tarvelo/platform/unique_fd.h"

namespace tarvelo::platform {

enum class WaitResult { signalled, peer_ended, timed_out, failed };

class FifoEvent {
 public:
  // Makes the FIFO at `path` (which must not exist), mode 0600, and opens it.
  static std::optional<FifoEvent> create(const std::string& path, std::string* error) {
    if (::mkfifo(path.c_str(), 0600) != 0)
      return failed(error, "cannot create " + path + ": " + errno_text(errno));
    std::string why;
    auto event = open(path, &why);
    // The umask may have taken bits away; the owner needs both.
    if (event && ::fchmod(event->fd(), 0600) != 0) {
      why = "cannot protect " + path + ": " + errno_text(errno);
      event.reset();
    }
    if (!event) {
      ::unlink(path.c_str());
      return failed(error, std::move(why));
    }
    return event;
  }

  // An existing FIFO; refused unless this user owns it and it is a FIFO.
  static std::optional<FifoEvent> open(const std::string& path, std::string* error) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return failed(error, "cannot open " + path + ": " + errno_text(errno));
    if (std::string why = check_owned(fd.get(), S_IFIFO); !why.empty())
      return failed(error, path + ": " + why);
    return FifoEvent(std::move(fd));
  }

  static bool unlink(const std::string& path) { return ::unlink(path.c_str()) == 0; }

  int fd() const { return fd_.get(); }

  // A full FIFO already holds more signals than anyone waits for.
  bool signal() const {
    const unsigned char one = 1;
    for (;;) {
      if (::write(fd_.get(), &one, 1) == 1) return true;
      if (errno == EAGAIN) return true;
      if (errno != EINTR) return false;
    }
  }

  // Waits for a signal (and takes it), for the end of the peer whose process descriptor is
  // `peer_pidfd` (negative: none), or for `timeout_ms` (negative: no limit). A signal that is
  // there when the peer has ended still counts as a signal.
  WaitResult wait(int peer_pidfd, int timeout_ms) const {
    const PollDeadline deadline(timeout_ms);
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {peer_pidfd, POLLIN, 0}};
    const nfds_t count = peer_pidfd >= 0 ? 2 : 1;
    for (;;) {
      const int n = deadline.poll(fds, count);
      if (n < 0) return WaitResult::failed;
      if (n == 0) return WaitResult::timed_out;
      if (fds[0].revents & POLLIN) {
        unsigned char byte;
        const ssize_t got = ::read(fd_.get(), &byte, 1);
        if (got == 1) return WaitResult::signalled;
        if (got < 0 && errno != EAGAIN && errno != EINTR) return WaitResult::failed;
      } else if (fds[0].revents & (POLLERR | POLLNVAL)) {
        return WaitResult::failed;
      }
      if (count == 2 && (fds[1].revents & POLLNVAL)) return WaitResult::failed;
      if (count == 2 && fds[1].revents) return WaitResult::peer_ended;
    }
  }

 private:
  explicit FifoEvent(UniqueFd fd) : fd_(std::move(fd)) {}

  static std::optional<FifoEvent> failed(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
  }

  UniqueFd fd_;
};

}  // namespace tarvelo::platform
