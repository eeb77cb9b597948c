/*
 * Draws the help page as a run of two-column tables with notes between them. draw_keys_help holds
 * the rows as untranslated text, and key_row passes both halves through tr when it draws them. The
 * rows describe keys but bind none, so a change to a binding has to be repeated here by hand. The
 * keypad layout is asked for on each draw, which lets the page follow a change of that setting.
 */
#include "tarvelo/viewer/shell/panels/keys_help.h"

#include <imgui.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

using Row = std::pair<const char*, const char*>;

// Needs an open table with two columns. The key stays on one line and so sets the width of its
// column, while the action wraps in what is left.
void key_row(const char* key, const char* action) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextUnformatted(tr(key));
  ImGui::TableSetColumnIndex(1);
  ImGui::TextWrapped("%s", tr(action));
}

// For tables whose rows are all known in advance; a table with a conditional row is built from
// begin_keys_table and key_row directly.
void keys_table(const char* title, const char* id, std::initializer_list<Row> rows) {
  if (!begin_keys_table(title, id)) return;
  for (const Row& row : rows) key_row(row.first, row.second);
  ImGui::EndTable();
}

void note(const char* text) {
  // The text takes the style's own disabled colour, so it follows the theme; the push must be
  // matched by the pop below.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The text goes through "%s" so that a percent sign in a translation is not read as a format.
  ImGui::TextWrapped("%s", tr(text));
  ImGui::PopStyleColor();
}

}  // namespace

// True leaves a table open, and the caller adds rows and then calls EndTable. False means no table
// is open, and EndTable must not be called. The heading is drawn in both cases. The title is
// translated but the id is not, so ImGui knows the table by the same id in any language; ids must
// differ within one window.
bool begin_keys_table(const char* title, const char* id) {
  ImGui::Spacing();
  ImGui::SeparatorText(tr(title));
  // ImGui refuses a table in a collapsed window, for instance.
  if (!ImGui::BeginTable(
          id, 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp))
    return false;
  // The key column is as wide as its widest label.
  ImGui::TableSetupColumn("##keys", ImGuiTableColumnFlags_WidthFixed);
  // Takes the width that the key column leaves, which is where long actions wrap.
  ImGui::TableSetupColumn("##action", ImGuiTableColumnFlags_WidthStretch);
  return true;
}

// Draws into the current ImGui window, so one has to be open. The tables appear in the order of
// the calls.
void draw_keys_help() {
  const char* layout = no_keypad_layout() ? "Tarvelo (no numeric keypad)" : "RTS (Num0 / Num1)";
  // The layout's name is translated on its own first and then put into the translated sentence.
  ImGui::TextWrapped("%s", trf("Key layout: %s (Settings, \"Keys\").", tr(layout)).c_str());
  // The free camera's keys move nothing in the cab and the F3 views: they get their own table.
  keys_table("Free camera (outside the cab and the F3 views)", "##controls_camera",
             {{"RMB + mouse", "look around"},
              {"W A S D", "move the free camera"},
              {"Q / E", "down / up"},
              {"Shift", "faster"},
              {"F", "free / orbit camera"},
              {"V", "the camera follows the train, behind and above its front"}});
  keys_table("Every view", "##controls_world",
             {{"T", "track diagram (yellow lines) on / off"},
              {"L", "switch and signal labels"},
              {"F10", "renderer: RTS / experimental"},
              {"Pause", "pause"},
              {"Alt+Enter", "full screen / window"}});
  // The brake rows count presses from the running position: one for lap, two for lap with feed,
  // three for EP service, four for service, five for emergency. If the valve's positions change,
  // the list and the count must change together.
  keys_table("Locomotive without a DLL (Tarvelo only)", "##controls_train",
             {{"Home / End", "throttle: a notch up / down"},
              {"Page Up / Page Down", "reverser: forward / back"},
              {"]",
               "brake: the driver's brake valve (395) one position on, from running: lap, lap with feed, EP "
               "service (brakes only with EP on), service; four presses from running, a fifth is "
               "emergency"},
              {"[",
               "release: the valve one position back; held in release it charges the pipe, let go it "
               "returns to running"},
              {". / ,", "independent brake: more / less (0.5 atm a press, up to 4)"},
              {"K", "EP brake on / off"},
              {"Space (hold)", "horn"},
              {"B", "bell on / off"},
              {"X (hold)", "sand"},
              {"P", "pantographs down / up"},
              {"Y / U", "left / right doors (standing)"},
              {"C", "the train back on its path's start (after a derailment)"}});
  // Comes after keys_table has closed its table, so the note wraps at the window's width and not
  // at a column's.
  note(
      "RTS cannot drive a locomotive without a DLL; Tarvelo drives MSTS stock without one and Track "
      "control's "
      "test trains with these keys.");
  note(
      "A locomotive with a DLL is driven from its cab with the mouse and the cab keys of its .sd, as in RTS: "
      "on "
      "foot (the 3D cab) the keys work at once; with the free camera \"Cab keys of the locomotive DLL\" in "
      "the "
      "Train window gives them the keyboard (the camera keys are off then, the F keys work).");
  // Built row by row because the Num5 row in the middle depends on the layout. The rows and
  // EndTable stay inside this condition.
  if (begin_keys_table("Engineer and cab", "##controls_cab")) {
    // Row is spelled out because a range-for cannot deduce the element type from nested braces.
    // The num labels come from functions, so these rows can name different keys under another
    // layout.
    for (const Row& row :
         {Row{"Enter", "in the chair: rise at the desk and sit back / sit down / open a door / climb up"},
          Row{"Ctrl+Enter", "get up from the chair, step into the gangway; at a door outside: climb up"},
          Row{"Arrows, Shift, End", "walk, run, slower"}, Row{key_label_num0(), "open the window"},
          Row{key_label_num1(), "lean out"},
          Row{key_label_num3(), "the car menu at the coupling or bogie under the cursor (outside)"},
          Row{key_label_num2(), "the flashlight on / off"},
          Row{key_label_ctrl_num5(),
              "the tape (RTS_TAPES, read by RTS's lenta.xls): start on the locomotive driven / stop"}})
      key_row(row.first, row.second);
    // Left out entirely without a keypad, where no other label is offered for it.
    if (!no_keypad_layout()) key_row("Num5", "which locomotive the tape records");
    // Continues the same table, so the striped background and the column widths run on from the
    // rows above.
    for (const Row& row :
         {Row{"F12", "the inspector: the map's objects and their properties"},
          Row{"RMB + mouse", "look around"},
          Row{"Mouse",
              "click: a control; wheel: a handle one position (not buttons and switches); drag: handles and "
              "blinds"},
          Row{"F3",
              "view from the first car, again from the last, again back; the wheel nearer, Ctrl+wheel zoom"},
          Row{"Wheel at the chair",
              "off the controls: the head nearer to what the cursor points at, or back"},
          Row{"Ctrl+wheel", "zoom (in the cab too)"},
          Row{"Num+ / Num-", "field of view narrower / wider, as RTS (15..90 degrees)"},
          Row{"Alt", "captions of the cab's controls"}})
      key_row(row.first, row.second);
    // Closes the table opened by begin_keys_table, once for both loops and the row between them.
    ImGui::EndTable();
  }
  note("The 3D cab: \"3D cab view\" in the Train window.");
  // The key text is free-form: one row may name two combinations for the same action, as the Track
  // control row does.
  keys_table("Information (as in RTS)", "##controls_info",
             {{"Esc", "the Tarvelo panel and the DLL cab window: show / hide"},
              {"F5", "the train's cars; again: the next page"},
              {"Shift+F5", "the train as a whole"},
              {"Ctrl+F5", "speed limits and the kilometre"},
              {"F6", "the stations ahead and the sidings (yellow)"},
              {"F7", "platform and siding names"},
              {"Ctrl+F7", "signal names"},
              {"Ctrl+Shift+F7, Ctrl+Alt+F7", "the Track control window (a Linux desktop keeps Ctrl+Alt+F7)"},
              {"F11", "the scenario's window: its messages"},
              {"F8", "the scenario's menu: reports"},
              {"Ctrl+F9", "the speed recorder tape: the tapes drawn as on a 3SL-2M's paper (Tarvelo)"},
              {"Ctrl+F6", "save the view for a bug report"}});
}

}  // namespace tarvelo::viewer
