#pragma once
// The build's version under the name the menu and its updater use: the text of version_string.

#include <string_view>

namespace tarvelo::core {

std::string_view version_text();

}  // namespace tarvelo::core
