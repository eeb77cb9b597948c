/*
 * Builds a fixture's path by joining its name to the shared test data folder, then reads that file
 * into a string.
 */
#pragma once
// Reading fixtures for the format tests.

#include <tarvelo/test_support/files.h>
#include "tarvelo/test_support/paths.h"

#include <string>

namespace tarvelo::formats::testing {

inline std::string fixture_path(const std::string& name) { return test_support::test_data() + "/" + name; }

inline std::string read_fixture(const std::string& name) {
  return test_support::read_file(fixture_path(name));
}

}  // namespace tarvelo::formats::testing
