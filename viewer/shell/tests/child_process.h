#pragma once
// Our own programs run as real child processes: arguments as given (no shell), extra environment
// variables, a working directory, and both output streams and the way the child ended.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::viewer::testing {

struct ChildResult {
  int exit_code = -1;  // -1 when it did not exit
  int signal = 0;      // the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
};

struct ChildSetup {
  std::vector<std::pair<std::string, std::string>> environment{};  // set in the child
  std::vector<std::string> unset{};                                // removed from the child's environment
  std::filesystem::path directory{};                               // empty: ours
  std::filesystem::path stdout_file{};                             // empty: a pipe read into the result
};

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (setup.stdout_file.empty()) {
        ::dup2(out[1], 1);
      } else {
        const int file = ::open(setup.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) ::_exit(126);
        ::dup2(file, 1);
      }
      ::dup2(err[1], 2);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
      for (const std::string& name : setup.unset) ::unsetenv(name.c_str());
      if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(126);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // True until the child has ended; it is left to `finish` to collect.
  bool running() const {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  // Reads until standard output holds `text` (`times` times over) or the time is up; true when
  // it does.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit, std::size_t times = 1) {
    return wait_for(result_.out, text, limit, times);
  }
  // The same for standard error.
  bool wait_for_error(const std::string& text, std::chrono::milliseconds limit) {
    return wait_for(result_.err, text, limit, 1);
  }
  // What the child has written to standard error so far, and more of it for up to `limit`.
  const std::string& error_so_far() const { return result_.err; }
  void read_for(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (auto left = limit; left.count() > 0 && pump(static_cast<int>(left.count()));)
      left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  }
  // Standard output so far.
  const std::string& output() const { return result_.out; }

  // Reads both streams to their end and waits for the child.
  ChildResult finish() {
    while (pump(-1)) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    finished_ = true;
    if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    ::close(out_);
    ::close(err_);
    return result_;
  }

 private:
  bool wait_for(const std::string& stream, const std::string& text, std::chrono::milliseconds limit,
                std::size_t times) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (occurrences(stream, text) < times) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count())))
        return occurrences(stream, text) >= times;
    }
    return true;
  }

  // One poll of the open streams; false when both are closed or the time ran out.
  bool pump(int timeout_ms) {
    pollfd fds[2] = {{out_open_ ? out_ : -1, POLLIN, 0}, {err_open_ ? err_ : -1, POLLIN, 0}};
    if (!out_open_ && !err_open_) return false;
    if (::poll(fds, 2, timeout_ms) <= 0) return false;
    char buffer[4096];
    if (fds[0].revents) out_open_ = drain(out_, result_.out, buffer, sizeof buffer);
    if (fds[1].revents) err_open_ = drain(err_, result_.err, buffer, sizeof buffer);
    return true;
  }
  static std::size_t occurrences(const std::string& stream, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = stream.find(text); at != std::string::npos; at = stream.find(text, at + 1)) ++n;
    return n;
  }
  static bool drain(int fd, std::string& into, char* buffer, size_t size) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool out_open_ = true, err_open_ = true, finished_ = false;
  ChildResult result_;
};

inline ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                             const ChildSetup& setup = {}) {
  Child child(program, arguments, setup);
  return child.finish();
}

// The simulator's lines about locomotive DLLs and their host, for a failed test's message.
inline std::string dll_lines(const std::string& err) {
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string_view line(err.data() + start, end - start);
    if (line.starts_with("locomotive DLLs: ") || line.starts_with("dll host: ") ||
        line.find("tarvelo-dllhost32") != std::string_view::npos)
      out.append(line).append("\n");
    start = end + 1;
  }
  return out;
}

}  // namespace tarvelo::viewer::testing
