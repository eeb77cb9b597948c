// The settings tab: the RTS folder, the language, the keys and the mouse, the sound, the settings
// folder, the updater's settings and the ACE tool's registration.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>

#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/game/pick_folder.h"
#include "tarvelo/platform/shell_open.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// Draws the settings tab in two halves: the game's settings and the sound on the left, the
// settings folder, the updater and the ACE tool on the right. Most choices follow one path: read
// the viewer's current value into a local, let the widget edit it, and on a change set it in the
// viewer and save it under its key, so that it works at once and lasts. The sound switch and the
// volume are edited directly in the launcher's state instead, and the RTS folder and the language
// go through the launcher's own methods. The button widths worked out here must match those given
// to the buttons, since the folder row is laid out from them before they are drawn.
float button_width(const char* label) {
  return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x + 24.0f;
}

void draw_sound(Launcher::State& s, float label_width) {
  ImGui::Spacing();
  ImGui::SeparatorText(tr("Sound"));
  // EndTable may be called only after a table that did begin, hence the return before any row.
  if (!begin_form_table("##sound_form", label_width)) return;
  form_row("Sound");
  ImGui::Checkbox("##sound", &s.sound);
  form_row("Sound volume");
  // The volume keeps its value while the sound is off; it just cannot be moved.
  ImGui::BeginDisabled(!s.sound);
  viewer::slider_with_entry("##volume", s.volume, 0.0f, 1.0f, "%.2f", "%.2f");
  ImGui::EndDisabled();

  const char* layouts[] = {"Tarvelo", "RTS"};
  form_row("Rail joints");
  ImGui::SetNextItemWidth(220);
  // Index 0 is Tarvelo and 1 is RTS in both combos below, but the two getters ask opposite
  // questions: this one is true for Tarvelo's joints, rts_body_motion for RTS's motion. Hence 0 :
  // 1 here and 1 : 0 there.
  int joints = viewer::own_rail_joints() ? 0 : 1;
  if (ImGui::Combo("##rail_joints", &joints, layouts, 2)) {
    viewer::set_own_rail_joints(joints == 0);
    viewer::save_setting("rail_joints", joints == 1 ? "rts" : "tarvelo");
  }
  // The note follows the local index, so it already describes a choice made in this same frame.
  note_text(joints == 1 ? tr("(as RTS: a joint every 50 m; on stretches over 2 km four joints 12.5 m "
                             "apart every 600 m)")
                        : tr("(25 m rails; on stretches of 1 km or more between switches welded "
                             "strings of about 800 m with 3 or 4 joints 12.5 m apart between them)"));
  form_row("Body motion");
  ImGui::SetNextItemWidth(220);
  int motion = viewer::rts_body_motion() ? 1 : 0;
  if (ImGui::Combo("##body_motion", &motion, layouts, 2)) {
    viewer::set_rts_body_motion(motion == 1);
    viewer::save_setting("body_motion", motion == 1 ? "rts" : "tarvelo");
  }
  note_text(motion == 1 ? tr("(as RTS: one swing that grows with the speed, sideways, up and down)")
                        : tr("(each body on its own springs over its bogies: the track's errors under "
                             "each bogie, rail joints and switches, hunting, curves; bounce, pitch, "
                             "sway, yaw and roll)"));
  ImGui::EndTable();
}

void draw_game_settings(Launcher& launcher, float label_width) {
  Launcher::State& s = launcher.state();
  ImGui::SeparatorText(tr("Game"));
  if (begin_form_table("##game_form", label_width)) {
    form_row("RTS folder");
    const char* browse = tr("Browse...");
#ifdef _WIN32
    const char* registry = tr("From the registry");
#else
    // Off Windows the installer's registry is that of the Windows-compatibility prefix.
    const char* registry = tr("From the Wine registry");
#endif
    const char* read = tr("Read");
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The row's right edge is measured before the field is drawn, while the cursor still stands at
    // the start of the cell; next_button compares against it later.
    const float row_end = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // The next button stays on the line while it fits there, else it starts the next one.
    const auto next_button = [&](const char* label) {
      if (ImGui::GetItemRectMax().x + spacing + button_width(label) <= row_end) ImGui::SameLine();
    };
    // What is left for the field after three buttons and the three gaps. With buttons of 100, 180
    // and 80 and a spacing of 8, a cell of 600 leaves 216 and all stays on one line; a cell of 580
    // leaves 196, below the 200 wanted, and the field takes the whole row.
    const float beside = ImGui::GetContentRegionAvail().x - button_width(browse) - button_width(registry) -
                         button_width(read) - 3 * spacing;
    // A narrow column puts the buttons under the folder rather than cutting them off.
    const bool one_line = beside >= 200.0f;
    ImGui::SetNextItemWidth(one_line ? beside : -FLT_MIN);
    // Three things ask for the folder to be read: Enter in the field, the Read button and a picked
    // folder. They gather in this flag, so the folder is read once, after all the row's widgets
    // are drawn.
    bool read_now = ImGui::InputText("##root", s.root_edit.data(), s.root_edit.size(),
                                     ImGuiInputTextFlags_EnterReturnsTrue);
    if (one_line) ImGui::SameLine();
    const bool browse_pressed = ImGui::Button(browse, ImVec2(button_width(browse), 0));
    next_button(registry);
    // It reads the folder it finds itself.
    if (ImGui::Button(registry, ImVec2(button_width(registry), 0))) launcher.take_root_from_registry();
    next_button(read);
    // The |= always evaluates the button; with || it would vanish in the frame in which Enter was
    // pressed.
    read_now |= ImGui::Button(read, ImVec2(button_width(read), 0));
    // The picker is called on the press and again in each frame while it is open, as its answer
    // can come many frames later. Without a path in the answer nothing changes.
    if (browse_pressed || s.folder_picker.open) {
      const viewer::FileDialogAnswer picked =
          pick_folder(s.folder_picker, utf8_to_wide(buffer_text(s.root_edit)),
                      tr("Choose the RTS folder (the one with ROUTES and TRAINS)"));
      if (picked.path) {
        launcher.set_root(*picked.path);
        read_now = true;
      }
    }
    if (read_now) launcher.read_root_edit();

    form_row("Язык / Language");
    const char* languages[] = {"Русский", "English"};
    // Any language but 1 is shown as the first entry, so the combo's index stays within its two
    // items.
    int language = viewer::language() == 1 ? 1 : 0;
    if (ImGui::Combo("##language", &language, languages, 2))
      launcher.choose_language(static_cast<std::uint8_t>(language));
    form_row("Keys");
    const char* keys[] = {tr("RTS (Num0 / Num1)"), tr("Tarvelo (no numeric keypad)")};
    int layout = viewer::no_keypad_layout() ? 1 : 0;
    if (ImGui::Combo("##keys", &layout, keys, 2)) {
      viewer::set_no_keypad_layout(layout == 1);
      viewer::save_setting("key_layout", layout == 1 ? "tarvelo" : "rts");
    }
    form_row("Key hints at the bottom of the screen");
    bool hints = viewer::key_hints();
    if (ImGui::Checkbox("##key_hints", &hints)) {
      viewer::set_key_hints(hints);
      viewer::save_setting("key_hints", hints ? "1" : "0");
    }
    form_row("Mouse sensitivity");
    ImGui::SetNextItemWidth(220);
    float sensitivity = viewer::mouse_sensitivity();
    if (viewer::slider_with_entry("##mouse_sensitivity", sensitivity, 0.2f, 3.0f, "%.2f", "%.2f")) {
      viewer::set_mouse_sensitivity(sensitivity);
      // The value is read back from the viewer rather than saved from the slider, so the file
      // holds what the setter kept. The head motion below does the same.
      viewer::save_setting("mouse_sensitivity", viewer::float_to_text(viewer::mouse_sensitivity()));
    }
    form_row("Head motion in the cab");
    ImGui::SetNextItemWidth(220);
    float head = viewer::head_motion();
    if (viewer::slider_with_entry("##head_motion", head, 0.0f, 3.0f, "%.2f", "%.2f")) {
      viewer::set_head_motion(head);
      viewer::save_setting("head_motion", viewer::float_to_text(viewer::head_motion()));
    }
    note_text(
        tr("(the head nods with speeding up, braking and rail joints and leans in curves; 0: "
           "as RTS, the cab only sways)"));
    ImGui::EndTable();
  }
  // A null vfs means no RTS folder is open. The registry's warning is tested on its own, so it can
  // stand under either text: a failed look in the registry does not hide routes found by another
  // folder.
  if (s.vfs)
    note_text(viewer::trf("Found: %zu routes, %zu consists.", s.routes.size(), s.consists.size()).c_str());
  else
    warning_text(tr("There is no ROUTES folder here: give the RTS folder."));
  if (s.registry_has_no_root)
#ifdef _WIN32
    warning_text(
        tr("Windows's registry names no RTS folder with ROUTES (Microsoft Games\\Train Simulator\\1.0, "
           "Path)."));
#else
    warning_text(
        tr("The Wine prefix's registry names no RTS folder with ROUTES (Microsoft Games\\Train "
           "Simulator\\1.0, Path)."));
#endif
}

}  // namespace

void draw_settings_tab(Launcher& launcher, float height) {
  Launcher::State& s = launcher.state();
  const ImGuiChildFlags flags = ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding;
  // The spacing is taken off before halving, so that both columns come out equal: 1208 available
  // with a spacing of 8 gives 600 each, and a label column of 228. The right child's width of 0
  // takes what remains.
  const float left_width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
  const float label_width = std::clamp(left_width * 0.38f, 170.0f, 260.0f);
  if (ImGui::BeginChild("##settings_game", ImVec2(left_width, height), flags)) {
    draw_game_settings(launcher, label_width);
    draw_sound(s, label_width);
  }
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##settings_files", ImVec2(0, height), flags)) {
    ImGui::SeparatorText(tr("Settings and log"));
    // Kept in a local because the shell call and the note both use the text.
    const std::string folder = viewer::settings_folder_cached().string();
    if (ImGui::Button(tr("Open the settings and log folder"), ImVec2(-FLT_MIN, 0)))
      platform::open_with_shell(folder);
    note_text(folder.c_str());
    ImGui::Spacing();
    draw_update_settings(launcher, label_width);
    ImGui::Spacing();
    draw_ace_section(launcher);
  }
  // Both children are closed whether or not their contents were drawn, unlike the tables, which
  // end only if they began.
  ImGui::EndChild();
}

}  // namespace tarvelo::game
