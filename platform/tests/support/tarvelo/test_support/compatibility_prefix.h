#pragma once
// A Windows-compatibility prefix of the tests' own: its machine registry text, its drive C: as a
// link to "drive_c", and folders in it; WINEPREFIX points at it while the test runs.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::test_support {

// The registry text's head, as a 64-bit prefix (or a 32-bit one) writes it.
inline std::string registry_head(bool wide = true) {
  // Appended in place: GCC 12 warns falsely of bounds in the temporaries of a chain of +.
  std::string head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=";
  head += wide ? "win64" : "win32";
  head += "\n\n";
  return head;
}

// A key with its value lines, as written: `name` with doubled backslashes.
inline std::string registry_key(std::string_view name, std::string_view lines) {
  return "[" + std::string(name) + "] 1700000000\n#time=1da0b1c2d3e4f50\n" + std::string(lines) + "\n";
}

class CompatibilityPrefix {
 public:
  CompatibilityPrefix() : dir_("tarvelo-prefix") {
    std::filesystem::create_directories(dir_ / "drive_c");
    std::filesystem::create_directories(dir_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", dir_ / "dosdevices" / "c:");
    if (const char* old = std::getenv("WINEPREFIX")) old_ = old;
    setenv("WINEPREFIX", dir_.path().c_str(), 1);
  }
  ~CompatibilityPrefix() {
    if (old_)
      setenv("WINEPREFIX", old_->c_str(), 1);
    else
      unsetenv("WINEPREFIX");
  }
  CompatibilityPrefix(const CompatibilityPrefix&) = delete;
  CompatibilityPrefix& operator=(const CompatibilityPrefix&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  void write_registry(std::string_view text) const { write_file(dir_ / "system.reg", text); }
  // A folder on drive C: (a path below "drive_c"), with ROUTES in it when asked; its full path.
  std::filesystem::path make_folder(const std::filesystem::path& below, bool with_routes) const {
    const std::filesystem::path folder = dir_ / "drive_c" / below;
    std::filesystem::create_directories(with_routes ? folder / "ROUTES" : folder);
    return folder;
  }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace tarvelo::test_support
