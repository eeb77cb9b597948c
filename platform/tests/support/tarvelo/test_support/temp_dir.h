#pragma once
// A private temporary folder that a test owns and that goes away with it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace tarvelo::test_support {

class TempDir {
 public:
  // Made as "<prefix>-XXXXXX" in the system's temporary folder; a test cannot go on without it.
  explicit TempDir(std::string_view prefix = "tarvelo-test") {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
  }
  // Owner rights come back first, so a test that locked the folder itself still leaves nothing.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarvelo::test_support
