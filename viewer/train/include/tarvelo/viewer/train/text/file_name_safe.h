#pragma once
// Names the player gives, made fit to be file names.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// The name with each of " * / : < > ? \ | made an underscore; every other byte stays.
std::string file_name_safe(std::string_view name);

}  // namespace tarvelo::viewer
