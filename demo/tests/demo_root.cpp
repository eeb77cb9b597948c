#include "demo_root.h"

#include "tarvelo/core/installation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvelo::demo::testing {

const std::filesystem::path& demo_root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path out = std::filesystem::path(TARVELO_BINARY_DIR) / "demo-tests" / "root";
    std::filesystem::remove_all(out);
    const std::string command = "python3 '" + std::string(TARVELO_SOURCE_DIR) + "/demo/make_demo_root.py' '" +
                                out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }();
  return root;
}

std::unique_ptr<core::Vfs> mount_demo_root() {
  auto vfs = std::make_unique<core::Vfs>();
  core::mount_installation(*vfs, demo_root(), core::read_vfs_config(demo_root()));
  return vfs;
}

core::VirtualPath vpath(std::string_view text) { return *core::VirtualPath::parse(text); }

}  // namespace tarvelo::demo::testing
