#pragma once
// A path's text in UTF-8 for showing and printing.

#include <filesystem>
#include <string>

namespace tarvelo::viewer {

// Bytes that are not well-formed UTF-8 become U+FFFD; an empty path gives an empty text.
std::string wide_to_utf8(const std::filesystem::path& path);

}  // namespace tarvelo::viewer
