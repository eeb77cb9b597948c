/*
 * Starts helper programs with their standard streams on /dev/null, either left to run or waited
 * for. Both public functions go through one spawn helper, which gives a process id, or -1 when the
 * start failed.
 */
#include "tarvelo/platform/shell_open.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

extern char** environ;

namespace tarvelo::platform {
namespace {

pid_t spawn_detached_io(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop: a later
  // insertion could move them.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The helper gets no standard streams of ours, so nobody reading our output waits for it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

// True means that xdg-open started, not that it opened the path.
bool open_with_shell(const std::string& path) { return spawn_detached_io("xdg-open", {path}) > 0; }

int run_quietly(const std::string& program, const std::vector<std::string>& arguments) {
  const pid_t pid = spawn_detached_io(program, arguments);
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit with 3 gives 3; an end by a signal gives -1, the same as a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tarvelo::platform
