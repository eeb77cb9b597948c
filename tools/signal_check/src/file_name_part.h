#pragma once
// Content names carry folders with either slash.

#include <string_view>

namespace tarvelo::tools {

// What follows the last '/' or '\'; the whole text when there is none.
inline std::string_view file_name_part(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tarvelo::tools
