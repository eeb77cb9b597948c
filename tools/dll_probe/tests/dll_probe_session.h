#pragma once
// One tarvelo-dll-probe process over a root, asked one request at a time; the lines that come
// before an answer come back with it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelo/test_support/paths.h"

extern char** environ;

namespace tarvelo::tools::testing {

namespace fs = std::filesystem;

// The probe's environment: this process's, with the given NAME=VALUE entries in place.
inline std::vector<std::string> probe_environment(const std::vector<std::string>& set) {
  std::vector<std::string> env = set;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& s : set)
      replaced = replaced || entry.substr(0, s.find('=') + 1) == s.substr(0, s.find('=') + 1);
    if (!replaced) env.emplace_back(entry);
  }
  return env;
}

// The DLL host's shared names of process `pid` that are left in /dev/shm.
inline std::vector<std::string> host_names_left(pid_t pid) {
  const std::string prefix = "tarvelo-dllhost-" + std::to_string(pid) + "-";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/dev/shm"))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename());
  return names;
}

class DllProbe {
 public:
  // args after the program's name; env: NAME=VALUE entries to set.
  DllProbe(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string exe = test_support::built(TARVELO_DLL_PROBE_EXE);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> environment = probe_environment(env);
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
  ~DllProbe() { finish(); }
  DllProbe(const DllProbe&) = delete;
  DllProbe& operator=(const DllProbe&) = delete;

  // The lines the request brought, its answer last; empty when the probe has gone.
  std::vector<std::string> lines(const std::string& request) {
    std::vector<std::string> out;
    if (!to_ || !from_) return out;
    std::fprintf(to_, "%s\n%s\n", request.c_str(), kMark);
    std::fflush(to_);
    char buffer[16384];
    while (std::fgets(buffer, sizeof buffer, from_)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line == std::string("error unknown request ") + kMark) return out;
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
  // The probe's process id, also after it ended.
  pid_t pid() const { return started_; }
  // Ends the input and waits for the probe; its exit status.
  int finish() {
    if (to_) fclose(to_), to_ = nullptr;
    if (from_) fclose(from_), from_ = nullptr;
    int status = -1;
    if (pid_ > 0)
      waitpid(pid_, &status, 0), pid_ = -1, status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  static constexpr const char* kMark = "end-of-answer";
  pid_t pid_ = -1;
  pid_t started_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  int status_ = -1;
};

}  // namespace tarvelo::tools::testing
