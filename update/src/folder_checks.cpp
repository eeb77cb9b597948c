/*
 * Tells whether a folder lies in a CMake build tree, and whether files can be made in it, the
 * latter by writing a small probe file and removing it again.
 */
#include "exclusive_file.h"
#include "tarvelo/update/install.h"

#include <unistd.h>

#include <random>
#include <system_error>

namespace tarvelo::update {

namespace fs = std::filesystem;

bool is_source_build_folder(const fs::path& folder) {
  if (folder.empty()) return false;
  fs::path at = folder;
  // From /a/b/c/d this looks in /a/b/c/d, /a/b/c, /a/b and /a; the root or a relative path's first
  // part ends the climb sooner.
  for (int level = 0; level < 4; ++level) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(at / "CMakeCache.txt", ec))) return true;
    const fs::path parent = at.parent_path();
    if (parent == at || parent.empty()) return false;
    at = parent;
  }
  return false;
}

bool folder_is_writable(const fs::path& folder) {
  // A unique name made exclusively: a planted file or link of a fixed name changes nothing.
  std::random_device random;
  const fs::path probe =
      folder / (".tarvelo_write_test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  ExclusiveFile file = ExclusiveFile::create_new(probe, 0600);
  if (!file.ok()) return false;
  const bool ok = file.write_all("Tarvelo", 7) && file.close();
  std::error_code ec;
  fs::remove(probe, ec);
  return ok;
}

}  // namespace tarvelo::update
