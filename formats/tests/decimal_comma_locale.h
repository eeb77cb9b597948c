#pragma once
// Switches LC_NUMERIC to a locale with a decimal comma for the lifetime of the object, so that
// number readers can be shown not to depend on the process locale. When no such locale is
// installed, one is compiled with localedef into the build folder.

#include <tarvelo/test_support/shell.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include "tarvelo/test_support/paths.h"

#include <unistd.h>

namespace tarvelo::formats::testing {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    previous_ = old ? old : "C";
    if (try_all()) return;
    std::string dir = test_support::binary_dir() + "/test-locales";
    if (!std::filesystem::exists(dir + "/de_DE.UTF-8")) {
      // Compiled aside and renamed into place, so that tests running in parallel never see a
      // half-written locale.
      std::filesystem::create_directories(dir);
      std::string scratch = dir + "/de_DE.UTF-8.tmp" + std::to_string(getpid());
      std::string cmd = "localedef -i de_DE -f UTF-8 '" + scratch + "' >/dev/null 2>&1";
      int rc = tarvelo::test_support::run(cmd);
      std::error_code ec;
      if (rc == 0) std::filesystem::rename(scratch, dir + "/de_DE.UTF-8", ec);
      std::filesystem::remove_all(scratch, ec);
    }
    setenv("LOCPATH", dir.c_str(), 1);
    try_all();
  }
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  bool active() const { return active_; }

 private:
  bool try_all() {
    for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "de_DE.utf8", "ru_RU.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
        active_ = true;
        return true;
      }
    }
    return false;
  }
  std::string previous_;
  bool active_ = false;
};

}  // namespace tarvelo::formats::testing
