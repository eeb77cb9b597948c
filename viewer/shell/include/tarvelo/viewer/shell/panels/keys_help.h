#pragma once
// The keys help of the main panel's "Controls" tab.

namespace tarvelo::viewer {

// Draws the layout line and the four key tables into the current interface window.
void draw_keys_help();

// Starts one two-column key table; false when it is not drawn, and then nothing of it may be added.
bool begin_keys_table(const char* title, const char* id);

}  // namespace tarvelo::viewer
