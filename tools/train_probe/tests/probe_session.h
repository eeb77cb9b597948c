#pragma once
// One probe process over a demo root, asked one request at a time, with the view's own lines
// seen beside the answer they precede.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"

namespace tarvelo::tools::testing {

namespace fs = std::filesystem;

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

inline std::vector<std::string> with_home(const fs::path& home, std::vector<std::string> env) {
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("HOME=" + home.string());
  return env;
}

// One probe process asked one request at a time; "unit 999999" answers the same always, so it
// marks the end of each answer.
class Session : public test_support::LineSession {
 public:
  // env: further NAME=VALUE entries to set.
  Session(const fs::path& root, const fs::path& home, std::vector<std::string> env = {})
      : LineSession(test_support::built(TARVELO_TRAIN_PROBE_EXE), {root.string(), "Demo"},
                    with_home(home, std::move(env)), "unit 999999", "error no unit 999999") {}

  // The id of a train the request placed or added.
  std::string id(const std::string& request) {
    const std::vector<std::string> w = words(ask(request));
    EXPECT_EQ(w.size(), 2u) << request;
    return w.size() == 2 ? w[1] : "0";
  }
};

// A suite of probe tests over one scratch demo root, made once for the suite under the name
// Suite::kDemo; the suite's own static prepare() adds its content. Each settings folder is its own.
template <class Suite>
class DemoProbeSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<demo::ScratchDemoRoot>(Suite::kDemo);
    ASSERT_TRUE(root_->ok());
    Suite::prepare();
  }
  static void TearDownTestSuite() { root_.reset(); }
  static void prepare() {}
  static fs::path home(const std::string& name = "home") { return root_->folder() / name; }
  static Session session(const std::string& name = "home") { return Session(root_->root(), home(name)); }

  static inline std::unique_ptr<demo::ScratchDemoRoot> root_;
};

}  // namespace tarvelo::tools::testing
