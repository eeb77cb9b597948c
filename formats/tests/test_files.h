#pragma once
// Reading fixtures for the format tests.

#include <fstream>
#include <iterator>
#include <string>

namespace tarvelo::formats::testing {

inline std::string fixture_path(const std::string& name) { return std::string(TARVELO_TEST_DATA) + "/" + name; }

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tarvelo::formats::testing
