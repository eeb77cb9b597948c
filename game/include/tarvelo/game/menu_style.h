#pragma once
// The menu's look: its theme as a scope object, the text styles and button colours that every tab
// shares, and the two-column form tables of label and widget.

#include <imgui.h>

#include <string_view>

namespace tarvelo::game {

// Pushes the theme's style values and colours; pops them again when it goes out of scope.
class MenuStyle {
 public:
  MenuStyle();
  ~MenuStyle();
  MenuStyle(const MenuStyle&) = delete;
  MenuStyle& operator=(const MenuStyle&) = delete;

  static constexpr int style_count = 9;
  static constexpr int colour_count = 27;
  // The theme's value of one colour (WindowBg, TabSelected, ...); opaque black for one it leaves.
  static ImVec4 colour(ImGuiCol index);

 private:
  int colours_ = 0;
};

inline constexpr ImVec4 amber_colour{0.95f, 0.8f, 0.45f, 1.0f};
inline constexpr ImVec4 failure_colour{1.0f, 0.55f, 0.45f, 1.0f};

// Button, hovered and active colours of the green go button and of the red stop button.
struct ButtonColours {
  ImVec4 normal, hovered, active;
};
inline constexpr ButtonColours go_colours{
    {0.16f, 0.52f, 0.3f, 1.0f}, {0.2f, 0.62f, 0.36f, 1.0f}, {0.14f, 0.45f, 0.26f, 1.0f}};
inline constexpr ButtonColours stop_colours{
    {0.55f, 0.22f, 0.2f, 1.0f}, {0.66f, 0.27f, 0.24f, 1.0f}, {0.48f, 0.18f, 0.16f, 1.0f}};
// Pushes the three colours; pop them with ImGui::PopStyleColor(3).
void push_button_colours(const ButtonColours& colours);

// Wrapped text in the disabled colour, in amber and in the failure colour (texts already
// translated).
void note_text(const char* text);
void warning_text(const char* text);
void failure_text(const char* text);

// A two-column table of a fixed label column and a stretching value column; false when it is not
// shown, and then neither its rows nor its end may follow.
bool begin_form_table(const char* id, float label_width);
// Next row: the label (translated) in the first column; the next widget fills the second.
void form_row(const char* label);

}  // namespace tarvelo::game
