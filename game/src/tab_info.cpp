// The information tab: the version, where to ask and report, and the keys of the game.

#include <imgui.h>

#include <string>

#include "tarvelo/core/vfs.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/open_url.h"
#include "tarvelo/viewer/shell/panels/keys_help.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// Draws the information tab as one bordered child region; the launcher is left untouched, and the
// one thing that acts beyond the window is a pressed link button.
constexpr const char* discord_link = "https://discord.gg/tarvelo";
constexpr const char* project_link = "https://github.com/tarvelo/tarvelo";

void link_button(const char* label, const char* link) {
  if (ImGui::Button(viewer::tr(label))) open_url(link);
  ImGui::SameLine();
  // The link goes through "%s" because TextDisabled takes a format: a percent sign in an address
  // would otherwise be read as a conversion.
  ImGui::TextDisabled("%s", link);
}

}  // namespace

void draw_info_tab(Launcher&, float height) {
  if (ImGui::BeginChild("##info", ImVec2(0, height),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding)) {
    const std::string version(core::version_string());
    ImGui::TextUnformatted(version.c_str());
    ImGui::TextWrapped(
        "%s", viewer::tr("Questions, discussion and bug reports: our Discord. The releases, the source "
                         "and the documentation: GitHub."));
    link_button("Discord: join the server", discord_link);
    link_button("GitHub: the project's page", project_link);
    ImGui::SeparatorText(viewer::tr("Controls"));
    viewer::draw_keys_help();
  }
  // ImGui wants EndChild even when BeginChild returned false, so it stands outside the if.
  ImGui::EndChild();
}

}  // namespace tarvelo::game
