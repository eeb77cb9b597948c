#pragma once
// Names the player gives, made fit to be file names.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// The name with each of " * / : < > ? \ | and each control character (below 0x20, and 0x7F)
// made an underscore; every other byte, UTF-8 included, stays.
std::string file_name_safe(std::string_view name);

}  // namespace tarvelo::viewer
