/*
 * Applies the player's choices to the menu's state: list selections, text fields, the RTS folder,
 * the tab and the language. List choices and text fields change the state in memory, while an
 * accepted folder, the tab and the language are written to the settings at once. Both ways of
 * giving a folder end in read_root_edit(), which scans it before deciding whether to keep it.
 */
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tarvelo/core/rts_registry.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/rts_scan.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// Turns an index outside the list into -1, the mark for "nothing chosen": with three items, 3 and
// -5 both give -1.
template <typename List>
std::int32_t chosen(const List& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? index : -1;
}

}  // namespace

void Launcher::choose_route(int index) {
  state_->route_index = chosen(state_->routes, index);
  // The paths belong to the route, so they are read again, also when the choice was cleared.
  scan_route_paths();
}

void Launcher::choose_consist(int index) { state_->consist_index = chosen(state_->consists, index); }
void Launcher::choose_path(int index) { state_->path_index = chosen(state_->paths, index); }
void Launcher::choose_activity(int index) { state_->activity_index = chosen(state_->activities, index); }
void Launcher::choose_situation(int index) { state_->situation_index = chosen(state_->situations, index); }

void Launcher::set_consist_filter(std::string_view text) { copy_to_buffer(state_->consist_filter, text); }
void Launcher::set_address(std::string_view text) { copy_to_buffer(state_->address_edit, text); }
void Launcher::set_nick(std::string_view text) { copy_to_buffer(state_->nick_edit, text); }
void Launcher::set_root_edit(std::string_view text) { copy_to_buffer(state_->root_edit, text); }

void Launcher::read_root_edit() {
  // set_root() writes the trimmed text back, so the field shows the folder that is really scanned.
  set_root(utf8_to_wide(trim_blanks(buffer_text(state_->root_edit))));
  scan_rts_folder();
  // A folder without ROUTES is shown but not kept: the next start opens the last good one.
  if (!has_routes_folder(state_->root)) return;
  viewer::save_setting("root", path_utf8(state_->root));
  state_->registry_has_no_root = false;
}

void Launcher::take_root_from_registry() {
  std::string why;
  const std::optional<std::filesystem::path> found = core::rts_root_from_registry(&why);
  state_->registry_has_no_root = !found;
  if (!found) {
    std::printf("RTS folder from the registry: %s\n", why.c_str());
    // Flushed so that the line appears at once when the output goes to a file or pipe.
    std::fflush(stdout);
    return;
  }
  // Fills root_edit, which read_root_edit() then reads back.
  set_root(*found);
  read_root_edit();
}

void Launcher::choose_tab(int tab) {
  if (tab < 0 || tab > 4) return;
  state_->tab = tab;
  viewer::save_setting("launcher_tab", tab_word(tab));
}

void Launcher::choose_language(std::uint8_t language) {
  // Any value but 1 counts as 0, and the saved word follows the same rule.
  viewer::set_language(language == 1 ? 1 : 0);
  viewer::save_setting("language", language == 1 ? "en" : "ru");
}

}  // namespace tarvelo::game
