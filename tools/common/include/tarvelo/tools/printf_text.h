#pragma once
// A report line from a printf format, for tools whose report lines are given as formats.

#include <cstdio>
#include <string>

namespace tarvelo::tools {

template <typename... Values>
std::string printf_text(const char* pattern, Values... values) {
  const int n = std::snprintf(nullptr, 0, pattern, values...);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, values...);
  return out;
}

}  // namespace tarvelo::tools
