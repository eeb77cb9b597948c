#pragma once
// Items that stand in a row while the window is wide enough and move down a line where it is not.

struct ImVec4;

namespace tarvelo::viewer {

// The next item beside the last one when `width` pixels fit there, else at the start of a new line.
void same_line_if_fits(float width);

// A text in `colour` wrapping at the window's edge.
void wrapped_text(const char* text, const ImVec4& colour);
// The same text beside the last item while it fits there, else from the start of a new line.
void flowing_text(const char* text, const ImVec4& colour);

// An item's label (what comes before any "##") beside the item, wrapping at the window's edge;
// the item itself is drawn with its label hidden. False, and nothing drawn, for an empty label.
bool label_aside(const char* label);

}  // namespace tarvelo::viewer
