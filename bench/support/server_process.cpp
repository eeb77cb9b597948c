/*
 * Runs a program as a child with its input and its joined output on two pipes. start spawns the
 * child and a reader thread, which appends whole lines to a list; the waits scan that list from an
 * index the caller keeps. Lines are never removed, so such an index stays good as the list grows.
 */
#include "server_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "tarvelo/platform/child_process.h"

namespace tarvelo::bench {

// The mutex guards lines and ended, which the reader writes while callers look at them. The
// descriptors and the child have no lock; output is set before the reader starts.
struct ServerProcess::Impl {
  std::optional<platform::ChildProcess> child;
  int console = -1;  // the program's standard input
  int output = -1;   // its standard output and error
  std::thread reader;
  mutable std::mutex mutex;
  std::condition_variable grown;
  std::vector<std::string> lines;
  bool ended = false;

  void read_lines() {
    std::string partial;
    char chunk[4096];
    for (;;) {
      // Read without the lock, so that waiting callers can scan while the program is silent. End
      // of file and an error both end the loop.
      const ssize_t n = ::read(output, chunk, sizeof chunk);
      if (n <= 0) break;
      std::lock_guard lock(mutex);
      for (ssize_t i = 0; i < n; ++i) {
        if (chunk[i] != '\n') {
          partial += chunk[i];
          continue;
        }
        // A line may span reads: "ab\ncd" and then "e\n" give "ab" and "cde".
        lines.push_back(std::move(partial));
        partial.clear();
      }
      grown.notify_all();
    }
    std::lock_guard lock(mutex);
    // Keeps a last line that has no newline, in the same locked step that sets ended.
    if (!partial.empty()) lines.push_back(partial);
    ended = true;
    grown.notify_all();
  }
};

ServerProcess::ServerProcess() : impl_(std::make_unique<Impl>()) {}

// The order matters: the reader returns once the pipe's write ends are closed, so the child is
// ended before the join, and output is closed only when nobody reads it.
ServerProcess::~ServerProcess() {
  stop();
  if (impl_->reader.joinable()) impl_->reader.join();
  if (impl_->output >= 0) ::close(impl_->output);
}

bool ServerProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          std::string& error) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the child; a child holding in[1] would never see
  // its own input end.
  if (::pipe2(in, O_CLOEXEC) != 0) {
    error = "no pipe for the server";
    return false;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    error = "no pipe for the server";
    return false;
  }
  int error_number = 0;
  impl_->child = platform::ChildProcess::spawn(program, arguments, &error_number, out[1], {}, nullptr, in[0]);
  ::close(in[0]);
  ::close(out[1]);
  if (!impl_->child) {
    ::close(in[1]);
    ::close(out[0]);
    error = "cannot start " + program + ": " + std::strerror(error_number);
    return false;
  }
  impl_->console = in[1];
  impl_->output = out[0];
  impl_->reader = std::thread(&Impl::read_lines, impl_.get());
  return true;
}

pid_t ServerProcess::pid() const { return impl_->child ? impl_->child->pid() : -1; }

void ServerProcess::type(const std::string& line) {
  if (impl_->console < 0) return;
  const std::string text = line + "\n";
  // The pipe's reader is the server's console thread; a lost line shows as a missing reply.
  [[maybe_unused]] const ssize_t n = ::write(impl_->console, text.data(), text.size());
}

std::optional<std::string> ServerProcess::wait_for(const std::string& text, std::size_t& from,
                                                   std::chrono::seconds deadline) {
  return wait_for([&](const std::string& line) { return line.find(text) != std::string::npos; }, from,
                  deadline);
}

std::optional<std::string> ServerProcess::wait_for(const std::function<bool(const std::string&)>& test,
                                                   std::size_t& from, std::chrono::seconds deadline) {
  // One fixed end time, so lines that do not match cannot prolong the wait.
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::unique_lock lock(impl_->mutex);
  for (;;) {
    // The test runs with the mutex held, so it must not call line_count or wait_for.
    for (; from < impl_->lines.size(); ++from)
      if (test(impl_->lines[from])) return impl_->lines[from++];
    // Looked at after the scan, so that lines printed just before the exit are still found.
    if (impl_->ended) return std::nullopt;
    if (!impl_->grown.wait_until(lock, until, [&] { return impl_->ended || impl_->lines.size() > from; }))
      return std::nullopt;
  }
}

std::size_t ServerProcess::line_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines.size();
}

long ServerProcess::resident_kib() const {
  // Without a child pid() is -1, the path does not open and the result is 0.
  std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

int ServerProcess::stop() {
  if (!impl_->child || impl_->child->collected()) return -1;
  type("quit");
  ::close(impl_->console);
  // Later calls of type then return at once instead of writing to a closed descriptor.
  impl_->console = -1;
  if (const auto code = impl_->child->wait(10000)) return *code;
  impl_->child->kill();
  impl_->child->wait(-1);
  return -1;
}

}  // namespace tarvelo::bench
