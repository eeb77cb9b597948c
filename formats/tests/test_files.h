#pragma once
// Reading fixtures for the format tests.

#include <tarvelo/test_support/files.h>

#include <string>

namespace tarvelo::formats::testing {

inline std::string fixture_path(const std::string& name) {
  return std::string(TARVELO_TEST_DATA) + "/" + name;
}

inline std::string read_fixture(const std::string& name) {
  return test_support::read_file(fixture_path(name));
}

}  // namespace tarvelo::formats::testing
