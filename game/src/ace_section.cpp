// The settings tab's ACE section: registering tarvelo-ace as the desktop's viewer of .ace files.

#include <imgui.h>

#include "tarvelo/game/ace_tool.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

using viewer::tr;

// Leaves the message alone and returns nullopt when no tool is found. Otherwise the calling thread
// stands still in run_and_wait until the tool ends or its time runs out. A tool that could not
// start, or that outlived the wait, comes back as ace_tool_failed and is handled like an exit code
// of the tool itself.
std::optional<std::uint32_t> press_ace_button(Launcher& launcher, bool register_tool) {
  Launcher::State& s = launcher.state();
  const std::filesystem::path tool = find_ace_tool(s.game_folder);
  if (tool.empty()) return std::nullopt;
  const std::uint32_t code = run_and_wait(tool, {register_tool ? "--register" : "--unregister", "--no-wait"});
  if (code != 0)
    s.ace_message = viewer::trf("tarvelo-ace did not finish (code %d).", static_cast<int>(code));
  else
    s.ace_message = register_tool
                        ? tr("Done: .ace opens with tarvelo-ace. If the desktop still opens it with "
                             "another program: Open with -> tarvelo-ace -> Always.")
                        : tr("The association is removed; .ace opens as before.");
  return code;
}

void draw_ace_section(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  ImGui::SeparatorText(tr("ACE textures"));
  note_text(tr(
      "tarvelo-ace turns ACE textures into PNG and back (DXT1, RGB, RGB + mask, RGBA). Registered, a double "
      "click on an .ace shows it as PNG, and PNG files and folders get \"to ACE (Tarvelo)\" in their menu "
      "(this user of the desktop only)."));
  // The search runs again on each frame that draws this section, so a tool copied beside the game
  // appears without a restart.
  if (find_ace_tool(s.game_folder).empty()) {
    warning_text(tr("tarvelo-ace is not found beside the game."));
    return;
  }
  if (ImGui::Button(tr("Open .ace with Tarvelo"))) press_ace_button(launcher, true);
  ImGui::SameLine();
  // ImGui hides what follows "##" but hashes it into the button's id. The id is made from the
  // translated text, so a translation has to carry the suffix too.
  if (ImGui::Button(tr("Remove##ace"))) press_ace_button(launcher, false);
  if (!s.ace_message.empty()) note_text(s.ace_message.c_str());
}

}  // namespace tarvelo::game
