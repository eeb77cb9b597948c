#pragma once
// Texts that a frame of the interface shows cut at the edge of their window, table column or
// frame, and the frame's picture: for checking that every label fits.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::viewer {

struct CutText {
  std::string window;  // the window that draws it
  std::string text;    // the visible run of the text, or what overflows
};

// Draws one frame of the current context with `frame` (which begins and renders it) and returns
// the texts it cuts: runs of glyphs that their clip rectangle cuts or hides in part, ellipses put
// for a cut text, and windows or table columns whose items reach past their visible edge.
std::vector<CutText> cut_texts(const std::function<void()>& frame);

// The current context's last rendered frame drawn in software over a dark background and written
// as a binary PPM of the display's size; false with `error` set when it could not be written.
bool write_interface_picture(const std::filesystem::path& file, std::string& error);

}  // namespace tarvelo::viewer
