#pragma once
// tarvelo-server as a child process: its console on a pipe, its output lines collected by a
// thread, its resident memory read from /proc.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::bench {

class ServerProcess {
 public:
  ServerProcess();
  ~ServerProcess();  // types "quit", then kills it when it has not ended after 10 s
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the program with the arguments; false with a message when it cannot run.
  bool start(const std::string& program, const std::vector<std::string>& arguments, std::string& error);
  pid_t pid() const;
  void type(const std::string& line);
  // The first output line from `from` on that holds `text`, waiting up to `deadline`; the
  // index after it goes to `from`, so that successive waits read on.
  std::optional<std::string> wait_for(const std::string& text, std::size_t& from,
                                      std::chrono::seconds deadline);
  // The same for the first line that the test takes.
  std::optional<std::string> wait_for(const std::function<bool(const std::string&)>& test, std::size_t& from,
                                      std::chrono::seconds deadline);
  std::size_t line_count() const;
  // VmRSS in KiB; 0 when it cannot be read.
  long resident_kib() const;
  // Types "quit" and waits for the end; the exit code (128 + the signal that ended it), or -1 when
  // it had to be killed or has ended already.
  int stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::bench
