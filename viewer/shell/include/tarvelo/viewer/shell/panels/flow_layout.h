#pragma once
// Items that stand in a row while the window is wide enough and move down a line where it is not.

struct ImVec4;

namespace tarvelo::viewer {

// The next item beside the last one when `width` pixels fit there, else at the start of a new line.
void same_line_if_fits(float width);

// A text in `colour` that runs on beside the last item while it fits there, else wraps from the
// start of a new line at the window's edge.
void flowing_text(const char* text, const ImVec4& colour);

// An item's label (what comes before any "##") beside the item, wrapping at the window's edge;
// the item itself is drawn with its label hidden, as "##" + label.
void label_aside(const char* label);

}  // namespace tarvelo::viewer
