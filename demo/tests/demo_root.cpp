/*
 * Gives the tests the demo installation: a function-local static generates it once per process,
 * and each mount builds a new file system over that same folder.
 */
#include "demo_root.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"

#include <gtest/gtest.h>

namespace tarvelo::demo::testing {

const std::filesystem::path& demo_root() {
  static const ScratchDemoRoot root("demo-tests");
  EXPECT_TRUE(root.ok()) << "the demo generator failed";
  return root.root();
}

std::unique_ptr<core::Vfs> mount_demo_root() {
  auto vfs = std::make_unique<core::Vfs>();
  core::mount_installation(*vfs, demo_root(), core::read_vfs_config(demo_root()));
  return vfs;
}

core::VirtualPath vpath(std::string_view text) { return *core::VirtualPath::parse(text); }

}  // namespace tarvelo::demo::testing
