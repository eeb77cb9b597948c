// The updater's parts of the menu's window, as far as the stand-in updater has them: the version.

#include <imgui.h>

#include "tarvelo/core/version_text.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_window.h"

namespace tarvelo::game {

void draw_update_popup(Launcher&) {}

void draw_update_settings(Launcher&, float label_width) {
  if (!begin_form_table("##update_form", label_width)) return;
  form_row("Version");
  ImGui::AlignTextToFramePadding();
  const std::string_view version = core::version_text();
  ImGui::TextUnformatted(version.data(), version.data() + version.size());
  ImGui::EndTable();
}

}  // namespace tarvelo::game
