#pragma once
// The demo installation for tests: written by demo/make_demo_root.py into a folder of the build
// tree that belongs to the running test process (CTest runs several at once) and removed when
// the process ends. Tests include this header and link tarvelo::demo_root; they get
// TARVELO_SOURCE_DIR and TARVELO_BINARY_DIR from the test set-up.

#include <unistd.h>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tarvelo::demo {

class ScratchDemoRoot {
 public:
  // folder_name names the test program's folder under the build tree.
  explicit ScratchDemoRoot(const std::string& folder_name)
      : folder_(std::filesystem::path(test_support::binary_dir()) / folder_name / std::to_string(getpid())),
        root_(folder_ / "demo") {
    std::filesystem::remove_all(folder_);
    const std::string command =
        "python3 '" + test_support::source_dir() + "/demo/make_demo_root.py' '" + root_.string() + "'";
    ok_ = test_support::run(command) == 0;
  }
  ~ScratchDemoRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchDemoRoot(const ScratchDemoRoot&) = delete;
  ScratchDemoRoot& operator=(const ScratchDemoRoot&) = delete;

  bool ok() const { return ok_; }
  // The installation root.
  const std::filesystem::path& root() const { return root_; }
  // The process's own folder, for copies and other scratch files; removed with it.
  const std::filesystem::path& folder() const { return folder_; }

  // A fresh copy of the root under the given name, to change as a test likes.
  std::filesystem::path copy(const std::string& name) const {
    const std::filesystem::path out = folder_ / name;
    std::filesystem::remove_all(out);
    std::filesystem::copy(root_, out, std::filesystem::copy_options::recursive);
    return out;
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path root_;
  bool ok_ = false;
};

}  // namespace tarvelo::demo
