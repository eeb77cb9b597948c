#pragma once
// Tests that save settings: the process's settings folder is a fresh temporary one, chosen before
// the first use of the settings store, and each test starts from an empty file.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer::testing {

// Removed when the process that made it ends; a forked child that exits leaves it to the parent.
class IsolatedDataHome {
 public:
  IsolatedDataHome() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelo-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    path_ = pattern;
  }
  ~IsolatedDataHome() {
    std::error_code ec;
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ec);
  }
  IsolatedDataHome(const IsolatedDataHome&) = delete;
  IsolatedDataHome& operator=(const IsolatedDataHome&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

inline const std::filesystem::path& isolated_data_home() {
  static const IsolatedDataHome home;
  return home.path();
}

// Removes the settings file; returns its path.
inline std::filesystem::path empty_settings() {
  isolated_data_home();
  const std::filesystem::path file = settings_file();
  std::filesystem::remove(file);
  return file;
}

inline void write_settings(const std::string& text) {
  std::ofstream(empty_settings(), std::ios::binary) << text;
}

inline std::string settings_text_now() {
  std::ifstream in(settings_file(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Chosen before any test runs.
inline const bool settings_isolated = (isolated_data_home(), true);

}  // namespace tarvelo::viewer::testing
