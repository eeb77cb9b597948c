/*
 * Gives the menu its look: a table of colours and a set of spacings that a MenuStyle object pushes
 * for as long as it lives. The text and form helpers draw with whatever style is in force, so they
 * belong inside a frame and normally inside that object's scope. Each push on ImGui's stacks needs
 * its pop, either in the same helper, in the destructor or in the caller.
 */
#include "tarvelo/game/menu_style.h"

#include <cfloat>
#include <utility>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// The size comes from MenuStyle::colour_count. Too many rows do not compile, but a missing row
// would be filled with zeros, which is ImGuiCol_Text in transparent black, so the count has to
// change with the table.
constexpr std::pair<ImGuiCol, ImVec4> theme[MenuStyle::colour_count] = {
    {ImGuiCol_WindowBg, {0.085f, 0.095f, 0.115f, 1.0f}},
    {ImGuiCol_ChildBg, {0.115f, 0.125f, 0.15f, 1.0f}},
    {ImGuiCol_PopupBg, {0.115f, 0.125f, 0.15f, 0.98f}},
    {ImGuiCol_Border, {0.22f, 0.24f, 0.29f, 1.0f}},
    {ImGuiCol_FrameBg, {0.17f, 0.19f, 0.23f, 1.0f}},
    {ImGuiCol_FrameBgHovered, {0.21f, 0.24f, 0.29f, 1.0f}},
    {ImGuiCol_FrameBgActive, {0.24f, 0.28f, 0.34f, 1.0f}},
    {ImGuiCol_Header, {0.2f, 0.4f, 0.68f, 0.85f}},
    {ImGuiCol_HeaderHovered, {0.24f, 0.46f, 0.76f, 0.7f}},
    {ImGuiCol_HeaderActive, {0.26f, 0.5f, 0.82f, 1.0f}},
    {ImGuiCol_Button, {0.19f, 0.22f, 0.27f, 1.0f}},
    {ImGuiCol_ButtonHovered, {0.24f, 0.29f, 0.36f, 1.0f}},
    {ImGuiCol_ButtonActive, {0.28f, 0.34f, 0.42f, 1.0f}},
    {ImGuiCol_CheckMark, {0.42f, 0.66f, 0.98f, 1.0f}},
    {ImGuiCol_SliderGrab, {0.36f, 0.58f, 0.9f, 1.0f}},
    {ImGuiCol_SliderGrabActive, {0.46f, 0.68f, 1.0f, 1.0f}},
    {ImGuiCol_TableHeaderBg, {0.15f, 0.17f, 0.21f, 1.0f}},
    {ImGuiCol_Separator, {0.24f, 0.27f, 0.32f, 1.0f}},
    {ImGuiCol_Text, {0.9f, 0.92f, 0.95f, 1.0f}},
    {ImGuiCol_TextDisabled, {0.55f, 0.58f, 0.64f, 1.0f}},
    {ImGuiCol_Tab, {0.13f, 0.145f, 0.175f, 1.0f}},
    {ImGuiCol_TabHovered, {0.24f, 0.46f, 0.76f, 0.8f}},
    {ImGuiCol_TabSelected, {0.2f, 0.4f, 0.68f, 1.0f}},
    {ImGuiCol_TabSelectedOverline, {0.46f, 0.68f, 1.0f, 1.0f}},
    {ImGuiCol_TabDimmed, {0.13f, 0.145f, 0.175f, 1.0f}},
    {ImGuiCol_TabDimmedSelected, {0.2f, 0.4f, 0.68f, 1.0f}},
    {ImGuiCol_TabDimmedSelectedOverline, {0.46f, 0.68f, 1.0f, 1.0f}},
};

void wrapped_in(const ImVec4& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The text goes through "%s", so a percent sign in a message or a file name is not read as a
  // format.
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

}  // namespace

// The style variables pushed here must number exactly style_count, since the destructor pops by
// that constant. A new line here needs the constant raised too.
MenuStyle::MenuStyle() {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22, 16));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9, 5));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(9, 7));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  ImGui::PushStyleVar(ImGuiStyleVar_TabRounding, 5.0f);
  for (const auto& [index, value] : theme) {
    ImGui::PushStyleColor(index, value);
    // Colours are counted as they are pushed, so the destructor's pop follows the table by itself.
    ++colours_;
  }
}

// Pops from the top of ImGui's stacks, so whatever was pushed during the object's life has to be
// popped before it ends.
MenuStyle::~MenuStyle() {
  ImGui::PopStyleColor(colours_);
  ImGui::PopStyleVar(style_count);
}

// Looks in the table rather than in ImGui's current style, so it works without a MenuStyle alive.
// A colour the table does not set comes back as opaque black.
ImVec4 MenuStyle::colour(ImGuiCol index) {
  for (const auto& [i, value] : theme)
    if (i == index) return value;
  return {0, 0, 0, 1};
}

// Leaves three colours on the stack; the caller pops them after drawing the button.
void push_button_colours(const ButtonColours& colours) {
  ImGui::PushStyleColor(ImGuiCol_Button, colours.normal);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours.hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours.active);
}

// Takes the dimmed colour from the style in force, while the two below use fixed colours.
void note_text(const char* text) { wrapped_in(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), text); }
void warning_text(const char* text) { wrapped_in(amber_colour, text); }
void failure_text(const char* text) { wrapped_in(failure_colour, text); }

// Opens a table with a fixed label column and a value column that takes the rest. After true the
// caller must call ImGui::EndTable(); after false it must not, and no rows may be drawn.
bool begin_form_table(const char* id, float label_width) {
  if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit, ImVec2(0, 0))) return false;
  ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, label_width);
  ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
  return true;
}

// Starts a row, draws the translated label and leaves the cursor in the value column, so the
// caller's next widget becomes the value.
void form_row(const char* label) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  // Lowers the label to the baseline of text inside a framed widget, so both read as one line.
  ImGui::AlignTextToFramePadding();
  // A long label wraps in its column instead of being cut at the column's edge.
  ImGui::TextWrapped("%s", viewer::tr(label));
  ImGui::TableSetColumnIndex(1);
  // A negative width is measured from the right edge; the tiniest one makes the widget fill the
  // column.
  ImGui::SetNextItemWidth(-FLT_MIN);
}

}  // namespace tarvelo::game
