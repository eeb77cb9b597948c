#pragma once
// A folder a benchmark writes its content into once, removed when the program ends: a machine
// that runs the benchmarks often keeps no copies of big routes behind.

#include <deque>
#include <filesystem>
#include <string_view>

#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::bench {

inline const std::filesystem::path& scratch_folder(std::string_view prefix) {
  static std::deque<test_support::TempDir> folders;
  return folders.emplace_back(prefix).path();
}

}  // namespace tarvelo::bench
