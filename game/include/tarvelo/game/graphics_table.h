#pragma once
// The graphics tab's tables: a label, the control, and what the setting costs the processor and
// the video card.

#include <imgui.h>

namespace tarvelo::game {

enum class Load { NotApplicable = 0, NoEffect, AlmostNone, Medium, AboveMedium, High, VeryHigh };

// The rating's English key ("-", "no effect", ...) and its colour; an unknown value gives the empty
// text in the colour of NotApplicable.
const char* load_text(Load load);
ImVec4 load_colour(Load load);

// Four columns (label, control, "CPU", "GPU") with the header row drawn; false when the table is
// not shown, and then neither its rows nor its end may follow.
bool begin_graphics_table(const char* id, float label_width);
// Next row: the label (translated, wrapped) and both ratings; the next widget fills the control's
// column.
void graphics_row(const char* label, Load cpu, Load gpu);

}  // namespace tarvelo::game
