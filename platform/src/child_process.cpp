#include "tarvelo/platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "tarvelo/platform/pidfd.h"
#include "tarvelo/platform/unique_fd.h"

extern char** environ;

namespace tarvelo::platform {

namespace {

// Owns the spawn attributes and file actions for the length of one call.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int error = 0;

  SpawnSetup(int input_fd, int output_fd, const std::string& working_folder) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd < 3 && error == 0; ++fd) {
      const int given = fd == 0 ? input_fd : output_fd;
      if (given >= 0) {
        error = posix_spawn_file_actions_adddup2(&actions, given, fd);
      } else {
        error = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
      }
    }
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0 && !working_folder.empty())
      error = posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0)
      error = posix_spawnattr_setflags(&attributes,
                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
};

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::spawn(const std::string& program,
                                                const std::vector<std::string>& args, int* error_number,
                                                int output_fd, const std::string& working_folder,
                                                const std::vector<std::string>* environment, int input_fd) {
  // A given descriptor among the standard ones (the parent had closed its own) would be overwritten
  // by the child's set-up of another stream before its own turn: it is given from a copy above them.
  const auto above_standard = [](int fd) {
    return UniqueFd(fd >= 0 && fd < 3 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1);
  };
  const UniqueFd input_copy = above_standard(input_fd), output_copy = above_standard(output_fd);
  if (input_copy) input_fd = input_copy.get();
  if (output_copy) output_fd = output_copy.get();
  SpawnSetup setup(input_fd, output_fd, working_folder);
  if (setup.error != 0) {
    if (error_number) *error_number = setup.error;
    return std::nullopt;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    for (const std::string& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  if (const int e = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                  environment ? envp.data() : environ);
      e != 0) {
    if (error_number) *error_number = e;
    return std::nullopt;
  }
  // Only this process collects the child, so its pid cannot be taken by another before this.
  UniqueFd pidfd = open_pidfd(pid);
  if (!pidfd) {
    const int e = errno;
    ::kill(pid, SIGKILL);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (error_number) *error_number = e;
    return std::nullopt;
  }
  return ChildProcess(pid, std::move(pidfd));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      collected_(std::exchange(other.collected_, true)),
      exit_code_(other.exit_code_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    collected_ = std::exchange(other.collected_, true);
    exit_code_ = other.exit_code_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  if (pid_ > 0 && !collected_) {
    kill();
    wait(-1);
  }
  pidfd_.reset();
  pid_ = -1;
}

std::optional<int> ChildProcess::wait(int timeout_ms) {
  if (collected_) return exit_code_;
  if (pid_ <= 0) return std::nullopt;
  if (timeout_ms != 0 && !wait_readable(pidfd_.get(), timeout_ms)) return std::nullopt;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, timeout_ms == 0 ? WNOHANG : 0);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return std::nullopt;
  collected_ = true;
  // Collected elsewhere (or never ours): its code cannot be read.
  exit_code_ = got == pid_ ? exit_code_of(status) : 0;
  return exit_code_;
}

void ChildProcess::leave_running() {
  pidfd_.reset();
  pid_ = -1;
  collected_ = true;
}

void ChildProcess::kill() const {
  if (pid_ > 0 && !collected_) ::kill(pid_, SIGKILL);
}

}  // namespace tarvelo::platform
