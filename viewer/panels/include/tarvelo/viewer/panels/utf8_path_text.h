#pragma once
// A UTF-8 text as a native path: bytes that are not UTF-8 become U+FFFD.

#include <filesystem>
#include <string_view>

namespace tarvelo::viewer {

std::filesystem::path utf8_to_path_text(std::string_view text);

}  // namespace tarvelo::viewer
