#pragma once
// The checkout and the build tree, found at run time from where the running program lives. Test
// programs carry only paths relative to them, so a clone in another folder compiles to the same
// objects and shares the compiler cache.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarvelo::test_support {

namespace paths_detail {

inline std::string fail(const char* what) {
  std::fprintf(stderr, "test paths: %s\n", what);
  std::abort();
}

// The build tree: the nearest folder above the program that holds CMakeCache.txt.
inline std::string find_binary_dir() {
  if (const char* set = std::getenv("TARVELO_BINARY_DIR"); set && *set) return set;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot read /proc/self/exe");
  for (dir = dir.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "CMakeCache.txt", ec)) return dir.string();
    if (dir == dir.root_path()) break;
  }
  return fail("no CMakeCache.txt above the running program");
}

// The checkout the build tree was configured from.
inline std::string find_source_dir(const std::string& binary_dir) {
  if (const char* set = std::getenv("TARVELO_SOURCE_DIR"); set && *set) return set;
  std::ifstream cache(binary_dir + "/CMakeCache.txt");
  static const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return fail("CMakeCache.txt names no source folder");
}

}  // namespace paths_detail

inline const std::string& binary_dir() {
  static const std::string dir = paths_detail::find_binary_dir();
  return dir;
}

inline const std::string& source_dir() {
  static const std::string dir = paths_detail::find_source_dir(binary_dir());
  return dir;
}

// A program or library built in the tree, by its path relative to the build tree.
inline std::string built(const char* relative) { return binary_dir() + "/" + relative; }

#ifdef TARVELO_TEST_DATA_DIR
// The fixtures beside this program's tests (TARVELO_TEST_DATA_DIR is relative to the checkout).
inline const std::string& test_data() {
  static const std::string dir = source_dir() + "/" + TARVELO_TEST_DATA_DIR;
  return dir;
}
#endif

}  // namespace tarvelo::test_support
