#pragma once
// A name the player typed made usable as a file name: the characters that file systems forbid or
// read as folder separators become underscores.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// Each of " * / : < > ? \ | becomes '_'; every other byte (control bytes and UTF-8 sequences
// included) stays as it is.
std::string file_name_safe(std::string_view text);

}  // namespace tarvelo::viewer
