// Children started with posix_spawn: their exit codes (a signal as 128 + its number), what they
// do not inherit, and that none outlives its handle.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tarvelo/platform/child_process.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/programs.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::platform {
namespace {

// The layer under test starts the programs itself, not through the shell helpers; they are the
// listed env and python3 all the same, python3 found on the PATH as a shell would.
std::optional<ChildProcess> python(const std::string& code, std::vector<std::string> args = {}) {
  EXPECT_TRUE(test_support::is_listed_program("env") && test_support::is_listed_program("python3"));
  args.insert(args.begin(), {"python3", "-c", code});
  int error = 0;
  auto child = ChildProcess::spawn("/usr/bin/env", args, &error);
  EXPECT_TRUE(child) << "error " << error;
  return child;
}

TEST(ChildProcess, ExitCodesCountASignalAs128Plus) {
  struct Case {
    const char* code;
    int exit_code;
  };
  for (const Case c :
       {Case{"import sys; sys.exit(3)", 3}, Case{"import os, signal; os.kill(os.getpid(), 9)", 137},
        Case{"import os, signal; os.kill(os.getpid(), 15)", 143}}) {
    auto child = python(c.code);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait(10000), c.exit_code) << c.code;
    EXPECT_TRUE(child->collected());
  }
}

TEST(ChildProcess, InheritsNoDescriptorNoMaskNoIgnoredSignalNoTerminal) {
  test_support::TempDir dir("tarvelo-spawn");
  const int leaked = ::open("/dev/zero", O_RDONLY);  // without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR2, &ignore, &old_action);

  auto child = python(
      "import os, sys\n"
      "open_fds = [fd for fd in range(3, 1024) if os.path.exists('/proc/self/fd/%d' % fd)]\n"
      "status = dict(l.split(':\\t') for l in open('/proc/self/status').read().splitlines() if ':\\t' in l)\n"
      "std = [os.readlink('/proc/self/fd/%d' % fd) for fd in range(3)]\n"
      "report = [std, open_fds, status['SigBlk'], int(status['SigIgn'], 16) & (1 << 11), os.getsid(0) == "
      "os.getpid()]\n"
      "open(sys.argv[1], 'w').write(repr(report))\n",
      {(dir / "report").string()});
  ::sigaction(SIGUSR2, &old_action, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(leaked);
  ASSERT_TRUE(child);
  ASSERT_EQ(child->wait(10000), 0);
  // Standard streams, other descriptors, blocked signals, SIGUSR2 ignored, own session.
  EXPECT_EQ(test_support::read_file(dir / "report"),
            "[['/dev/null', '/dev/null', '/dev/null'], [], '0000000000000000', 0, True]");
}

TEST(ChildProcess, FailuresToStartGiveTheirErrorNumber) {
  test_support::TempDir dir("tarvelo-spawn");
  test_support::write_file(dir / "plain", "not a program");
  int error = 0;
  EXPECT_FALSE(ChildProcess::spawn((dir / "plain").string(), {}, &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_FALSE(ChildProcess::spawn((dir / "missing").string(), {}, &error));
  EXPECT_EQ(error, ENOENT);
  error = 0;
  EXPECT_FALSE(ChildProcess::spawn("/usr/bin/env", {"true"}, &error, -1, (dir / "no folder").string()));
  EXPECT_EQ(error, ENOENT);
}

TEST(ChildProcess, StartsInTheGivenWorkingFolder) {
  test_support::TempDir dir("tarvelo-spawn");
  int error = 0;
  auto child = ChildProcess::spawn("/usr/bin/env", {"python3", "-c", "open('here.txt', 'w').write('x')"},
                                   &error, -1, dir.path().string());
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->wait(10000), 0);
  EXPECT_EQ(test_support::read_file(dir / "here.txt"), "x");
}

TEST(ChildProcess, WaitsNoLongerThanAskedAndLeavesNoZombie) {
  pid_t pid;
  {
    auto child = python("import time; time.sleep(60)");
    ASSERT_TRUE(child);
    pid = child->pid();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child->wait(50));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(child->wait(0));
  }
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

// The menu's game: its output in a file, and left running when the menu lets go of it.
TEST(ChildProcess, OutputGoesToAGivenFileAndALeftChildRunsOn) {
  test_support::TempDir dir;
  const std::string log = (dir / "out.log").string();
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  int error = 0;
  auto child = ChildProcess::spawn("/usr/bin/env",
                                   {"python3", "-c",
                                    "import os, sys, time; print('out'); sys.stdout.flush(); "
                                    "print('err', file=sys.stderr); sys.stderr.flush(); time.sleep(60)"},
                                   &error, fd);
  ::close(fd);
  ASSERT_TRUE(child) << error;
  const pid_t pid = child->pid();
  // Python's start can take seconds on a loaded machine.
  for (int i = 0; i < 500 && test_support::read_file(log).size() < 8; ++i) ::usleep(20000);
  EXPECT_EQ(test_support::read_file(log), "out\nerr\n");
  child->leave_running();
  child.reset();
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A console on a pipe: the child reads what is written as it comes, and the end of the file once
// our end closes, which it only sees when it holds no copy of the writing end.
TEST(ChildProcess, ReadsItsStandardInputFromAGivenPipe) {
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  int error = 0;
  auto child = ChildProcess::spawn(
      "/usr/bin/env",
      {"python3", "-c",
       "import os, sys\n"
       "for line in sys.stdin:\n"
       "    print(line.strip()[::-1], flush=True)\n"
       "print([fd for fd in range(3, 1024) if os.path.exists('/proc/self/fd/%d' % fd)], flush=True)\n"},
      &error, out[1], {}, nullptr, in[0]);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_TRUE(child) << error;
  const auto read_line = [&] {
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    return line;
  };
  ASSERT_EQ(::write(in[1], "status\n", 7), 7);
  EXPECT_EQ(read_line(), "sutats");
  ASSERT_EQ(::write(in[1], "quit\n", 5), 5);
  EXPECT_EQ(read_line(), "tiuq");
  ::close(in[1]);
  EXPECT_EQ(read_line(), "[]");
  EXPECT_EQ(child->wait(10000), 0);
  ::close(out[0]);
}

TEST(ChildProcess, GivenDescriptorsAmongTheStandardOnesReachTheRightStreams) {
  // As in a parent that had closed its standard streams: the pipes' ends are its descriptors 0 and 1,
  // and the child's output goes to 0, its input comes from 1.
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const int saved_in = ::dup(0), saved_out = ::dup(1);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_out, 0);
  ::dup2(out[1], 0);
  ::dup2(in[0], 1);
  int error = 0;
  auto child = ChildProcess::spawn(
      "/usr/bin/env",
      {"python3", "-c", "import sys\nprint(sys.stdin.readline().strip()[::-1], flush=True)\n"}, &error, 0, {},
      nullptr, 1);
  ::dup2(saved_in, 0);
  ::dup2(saved_out, 1);
  ::close(saved_in);
  ::close(saved_out);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_TRUE(child) << error;
  ASSERT_EQ(::write(in[1], "abc\n", 4), 4);
  ::close(in[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  EXPECT_EQ(line, "cba");
  EXPECT_EQ(child->wait(10000), 0);
  ::close(out[0]);
}

}  // namespace
}  // namespace tarvelo::platform
