#pragma once
// Content roots for the route reader tests: the fixture installation under tests/data/content,
// scratch roots in the build folder, and UTF-16 copies made with iconv.

#include "tarvelo/core/vfs.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tarvelo::formats::testing {

inline std::filesystem::path content_fixture_root() {
  return std::filesystem::path(test_support::test_data()) / "content";
}

inline std::unique_ptr<core::Vfs> mount_root(const std::filesystem::path& root) {
  auto vfs = std::make_unique<core::Vfs>();
  vfs->mount_folder(root, core::MountOptions{});
  vfs->rebuild_index();
  return vfs;
}

inline core::VirtualPath vpath(std::string_view text) { return *core::VirtualPath::parse(text); }

using test_support::read_file;
using test_support::write_file;

// The build-tree folder of the running test.
inline std::filesystem::path test_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::path(test_support::binary_dir()) / "formats-route-tests" /
         (std::string(info->test_suite_name()) + "." + info->name());
}

// A fresh, empty folder for the running test.
inline std::filesystem::path scratch_root() {
  const auto root = test_folder() / "root";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  return root;
}

using test_support::run;

// The file converted by iconv to UTF-16LE, behind the byte-order mark FF FE.
inline std::string utf16_copy(const std::filesystem::path& file) {
  std::filesystem::create_directories(test_folder());
  const auto out = test_folder() / (file.filename().string() + ".utf16");
  const std::string command = "printf '\\377\\376' > '" + out.string() + "' && iconv -f UTF-8 -t UTF-16LE '" +
                              file.string() + "' >> '" + out.string() + "'";
  EXPECT_EQ(run(command), 0) << command;
  return read_file(out);
}

}  // namespace tarvelo::formats::testing
