#pragma once
// A child program started with posix_spawn and watched through a process descriptor. It inherits
// nothing but the environment and the current folder: its standard streams are /dev/null (unless
// given), no
// other descriptor stays open, it leads a session of its own (no terminal's signals reach it),
// and its signals start at their defaults, none blocked.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvelo/platform/unique_fd.h"

namespace tarvelo::platform {

class ChildProcess {
 public:
  // argv is {program, args...}. On failure: nothing, and `error_number` gets the errno value.
  // With an `output_fd`, the child's standard output and standard error both go to it (the
  // descriptor itself is not inherited). With a `working_folder`, the child starts in it; a relative
  // `program` is then looked up from that folder. With an `environment` ("NAME=value" each), the
  // child gets it in place of ours. With an `input_fd`, the child reads its standard input from it
  // (such as a pipe's reading end; the descriptor itself is not inherited).
  static std::optional<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& args,
                                           int* error_number, int output_fd = -1,
                                           const std::string& working_folder = {},
                                           const std::vector<std::string>* environment = nullptr,
                                           int input_fd = -1);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still there is killed and collected, so none is left behind as a zombie.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Readable once the child has ended.
  int pidfd() const { return pidfd_.get(); }

  // Its exit code once it has ended and been collected: the exit status, or 128 + the signal that
  // ended it; nothing while it runs. Waits up to `timeout_ms` (0: only looks; negative: no limit).
  std::optional<int> wait(int timeout_ms);
  bool collected() const { return collected_; }
  std::optional<int> exit_code() const { return exit_code_; }

  // SIGKILL, unless it has been collected already; does not wait.
  void kill() const;
  // Lets a running child go on by itself: this handle forgets it and neither kills nor waits.
  void leave_running();

 private:
  ChildProcess(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  void release();

  pid_t pid_ = -1;
  UniqueFd pidfd_;
  bool collected_ = false;
  std::optional<int> exit_code_;
};

}  // namespace tarvelo::platform
