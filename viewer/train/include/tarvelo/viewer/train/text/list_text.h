#pragma once
// Texts of the trains window's lists: items joined in the player's language, and a path's label.

#include <string>

#include "tarvelo/formats/route/path_file.h"

namespace tarvelo::viewer {

// Appends ", " (when the list is not empty) and the text in the player's language.
void append_list_item(std::string& list, const char* text);
// The path's name, then ": " and its start's name when it has one.
std::string trains_window_item_label(const formats::TrackPath& path);

}  // namespace tarvelo::viewer
