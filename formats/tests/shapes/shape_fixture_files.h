#pragma once
// Reads the shape fixtures of tests/data.

#include <fstream>
#include <iterator>
#include <string>

#include "tarvelo/test_support/paths.h"

namespace shape_test {

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(tarvelo::test_support::test_data() + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace shape_test
