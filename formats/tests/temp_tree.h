#pragma once
// A scratch content folder for tests that read through the content file system.

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <filesystem>
#include <string>

namespace tarvelo::formats::testing {

class TempTree {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }

  void write(const std::string& relative, const std::string& bytes) const {
    test_support::write_file(dir_ / relative, bytes);
  }

 private:
  test_support::TempDir dir_{"tarvelo-formats"};
};

}  // namespace tarvelo::formats::testing
