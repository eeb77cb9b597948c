#include "demo_root.h"

#include "tarvelo/core/installation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tarvelo::demo::testing {

namespace {

// CTest runs each test in a process of its own, several at once: each process writes its own
// root and takes it away again when it ends.
struct GeneratedRoot {
  std::filesystem::path path =
      std::filesystem::path(TARVELO_BINARY_DIR) / "demo-tests" / ("root-" + std::to_string(getpid()));

  GeneratedRoot() {
    std::filesystem::remove_all(path);
    const std::string command = "python3 '" + std::string(TARVELO_SOURCE_DIR) + "/demo/make_demo_root.py' '" +
                                path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  ~GeneratedRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::filesystem::path& demo_root() {
  static const GeneratedRoot root;
  return root.path;
}

std::unique_ptr<core::Vfs> mount_demo_root() {
  auto vfs = std::make_unique<core::Vfs>();
  core::mount_installation(*vfs, demo_root(), core::read_vfs_config(demo_root()));
  return vfs;
}

core::VirtualPath vpath(std::string_view text) { return *core::VirtualPath::parse(text); }

}  // namespace tarvelo::demo::testing
