// The drive test's DLL extraction folder. A shared temporary folder could be made or filled by
// another user beforehand, and the DLLs in it are run, so the folder is the user's own and private.
#include "tarvelo/tools/dll_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarvelo::tools {

namespace {

bool make_private(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::filesystem::path private_cache_folder(std::string& error) {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    error = "no cache folder: neither XDG_CACHE_HOME nor HOME is set";
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  const std::filesystem::path folder = base / "tarvelo" / "dll";
  make_private(base / "tarvelo");
  make_private(folder);
  struct stat st {};
  for (const std::filesystem::path& level : {base / "tarvelo", folder}) {
    if (::lstat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0) {
      error = "cache folder " + level.string() + ": not private";
      return {};
    }
  }
  return folder;
}

}  // namespace tarvelo::tools
