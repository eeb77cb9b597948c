#pragma once
// One probe process over a demo root, asked one request at a time, with the view's own lines
// seen beside the answer they precede.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelo/test_support/paths.h"

extern char** environ;

namespace tarvelo::tools::testing {

namespace fs = std::filesystem;

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One probe process asked one request at a time: every line it writes up to the answer of a
// request that cannot fail comes back, so the view's own lines are seen with the answer they
// precede.
class Session {
 public:
  Session(const fs::path& root, const fs::path& home) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string exe = tarvelo::test_support::built(TARVELO_TRAIN_PROBE_EXE);
    std::vector<std::string> args{exe, root.string(), "Demo"};
    std::vector<std::string> env{"XDG_DATA_HOME=" + (home / "data").string(), "HOME=" + home.string()};
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string_view(*e).rfind("HOME=", 0) != 0)
        env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_ = fdopen(to_child[1], "w");
    from_ = fdopen(from_child[0], "r");
  }
  ~Session() {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The lines the request brought, its answer last; empty when the probe has gone.
  std::vector<std::string> lines(const std::string& request) {
    std::vector<std::string> out;
    if (!to_ || !from_) return out;
    std::fprintf(to_, "%s\nunit 999999\n", request.c_str());
    std::fflush(to_);
    char buffer[16384];
    while (std::fgets(buffer, sizeof buffer, from_)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line == "error no unit 999999") return out;
      out.push_back(line);
    }
    return {};
  }
  // The answer alone, checking that the view wrote nothing before it.
  std::string ask(const std::string& request) {
    const std::vector<std::string> got = lines(request);
    EXPECT_EQ(got.size(), 1u) << request;
    return got.empty() ? std::string("(no answer)") : got.back();
  }
  // The id of a train the request placed or added.
  std::string id(const std::string& request) {
    const std::vector<std::string> w = words(ask(request));
    EXPECT_EQ(w.size(), 2u) << request;
    return w.size() == 2 ? w[1] : "0";
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace tarvelo::tools::testing
