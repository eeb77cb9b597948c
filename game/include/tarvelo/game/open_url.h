#pragma once
// Links of the information tab, opened by the desktop.

#include <string_view>

namespace tarvelo::game {

// An "https://" link with no control character in it.
bool openable_url(std::string_view url);
// Hands an openable link to the desktop's opener as its one argument; false for any other text
// or when the opener could not be started.
bool open_url(std::string_view url);

}  // namespace tarvelo::game
