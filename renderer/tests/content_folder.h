#pragma once
// A temporary content folder mounted as the root of a content file system, for the loading tests.

#include <tarvelo/core/vfs.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>
#include "tarvelo/test_support/paths.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tarvelo::renderer::testing {

class ContentFolder {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }

  void write(const std::string& relative, const std::string& bytes) const {
    test_support::write_file(dir_ / relative, bytes);
  }
  // Copies a file of the tests' data folder.
  void copy_fixture(const std::string& fixture, const std::string& relative) const {
    write(relative, test_support::read_file(test_support::test_data() + "/" + fixture));
  }
  void remove(const std::string& relative) const { std::filesystem::remove(dir_ / relative); }

  // A file system over the folder as it is now.
  std::shared_ptr<core::Vfs> mount() const {
    auto vfs = std::make_shared<core::Vfs>();
    vfs->mount_folder(dir_.path(), core::MountOptions{});
    vfs->rebuild_index();
    return vfs;
  }

 private:
  test_support::TempDir dir_{"tarvelo-renderer"};
};

inline core::VirtualPath vpath(const char* text) { return *core::VirtualPath::parse(text); }

}  // namespace tarvelo::renderer::testing
