#pragma once
// A program that answers one request line with one answer line, run as a child process and asked
// one request at a time. After every request a marker request follows whose known answer ends
// the read, so the lines the program writes before an answer come back with it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tarvelo::test_support {

// This process's environment with the given NAME=VALUE entries in place.
inline std::vector<std::string> environment_with(const std::vector<std::string>& set) {
  std::vector<std::string> env = set;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& s : set)
      replaced = replaced || entry.substr(0, entry.find('=') + 1) == s.substr(0, s.find('=') + 1);
    if (!replaced) env.emplace_back(entry);
  }
  return env;
}

class LineSession {
 public:
  // `marker` is a request that always answers `marker_answer`.
  LineSession(const std::string& exe, const std::vector<std::string>& args,
              const std::vector<std::string>& env, std::string marker, std::string marker_answer)
      : marker_(std::move(marker)), marker_answer_(std::move(marker_answer)) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> environment = environment_with(env);
    std::vector<char*> argv, envp;
    for (std::string& a : all) argv.push_back(a.data());
    for (std::string& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    started_ = pid_;
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_ = fdopen(to_child[1], "w");
    from_ = fdopen(from_child[0], "r");
  }
  ~LineSession() { finish(); }
  LineSession(const LineSession&) = delete;
  LineSession& operator=(const LineSession&) = delete;

  // The lines the request brought, its answer last; empty when the program has gone.
  std::vector<std::string> lines(const std::string& request) {
    std::vector<std::string> out;
    if (!to_ || !from_) return out;
    std::fprintf(to_, "%s\n%s\n", request.c_str(), marker_.c_str());
    std::fflush(to_);
    char buffer[16384];
    while (std::fgets(buffer, sizeof buffer, from_)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line == marker_answer_) return out;
      out.push_back(line);
    }
    return {};
  }
  // The answer alone, checking that nothing came before it.
  std::string ask(const std::string& request) {
    const std::vector<std::string> got = lines(request);
    EXPECT_EQ(got.size(), 1u) << request;
    return got.empty() ? std::string("(no answer)") : got.back();
  }
  // The process id, also after it ended.
  pid_t pid() const { return started_; }
  // Ends the input and waits for the program; its exit status.
  int finish() {
    if (to_) fclose(to_), to_ = nullptr;
    if (from_) fclose(from_), from_ = nullptr;
    int status = -1;
    if (pid_ > 0)
      waitpid(pid_, &status, 0), pid_ = -1, status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  std::string marker_, marker_answer_;
  pid_t pid_ = -1;
  pid_t started_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  int status_ = -1;
};

}  // namespace tarvelo::test_support
