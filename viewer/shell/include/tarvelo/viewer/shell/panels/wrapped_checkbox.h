#pragma once
// A check box whose label wraps at the edge of its window or column instead of running past it.

namespace tarvelo::viewer {

// As ImGui's Checkbox; a click on the label works the box too.
bool wrapped_checkbox(const char* label, bool* value);

}  // namespace tarvelo::viewer
