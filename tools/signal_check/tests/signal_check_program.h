#pragma once
// The checker program run on the demo installation (written once per test program) and on
// copies that a test changes.

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace tarvelo::tools::testing {

inline demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("signal-check-demo");
  return root;
}

// Standard output and exit code of the program with these arguments (each quoted).
inline test_support::Outcome signal_check(std::initializer_list<std::string> args,
                                          const std::string& tail = "") {
  std::string command = test_support::quote(test_support::built(TARVELO_SIGNAL_CHECK_EXE));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  return test_support::output(command + tail);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Replaces the first occurrence; the test fails when there is none.
inline void edit_file(const std::filesystem::path& path, const std::string& from, const std::string& to) {
  std::string text = read_file(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << path;
  text.replace(at, from.size(), to);
  write_file(path, text);
}

}  // namespace tarvelo::tools::testing
