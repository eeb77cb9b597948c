#pragma once
// poll(2) with a time limit that signals do not stretch. Header-only for the DLL host.

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace tarvelo::platform {

class PollDeadline {
 public:
  // Negative: no limit.
  explicit PollDeadline(int timeout_ms)
      : unlimited_(timeout_ms < 0),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(unlimited_ ? 0 : timeout_ms)) {}

  // poll's result: > 0 ready, 0 the time is up, < 0 failed (not for a signal: that polls on).
  int poll(pollfd* fds, nfds_t count) const {
    for (;;) {
      const int n = ::poll(fds, count, remaining_ms());
      if (n >= 0 || errno != EINTR) return n;
    }
  }

 private:
  int remaining_ms() const {
    if (unlimited_) return -1;
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounded up, so a wait never ends before its time.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }

  bool unlimited_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace tarvelo::platform
