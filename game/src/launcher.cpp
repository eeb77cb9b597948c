/*
 * Ties the menu into the viewer's shell as a scene that renders no model of its own. The
 * constructor reads the settings, scans the RTS folder and gathers the messages for the player;
 * after that each frame polls the game, the updater and the consist checks in update() and draws
 * the menu in draw_panel(). The state lives in one State object that the other Launcher methods
 * share.
 */
#include "tarvelo/game/launcher.h"

#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/program_folder.h"
#include "tarvelo/update/old_files.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

Launcher::Launcher(const std::filesystem::path& game_folder) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.game_folder = game_folder;
  update::remove_old_files(old_files_list_path());
  // Five seconds from now, in nanoseconds.
  s.cleanup_at = viewer::steady_clock_ns() + 5'000'000'000;
  s.update_check = read_int_setting("update_check", 1) != 0;
  // The scan's texts are made through the table, so the language must be known before it.
  apply_language_setting();
  load_settings();
  // Needs the root that load_settings() has just set.
  scan_rts_folder();
  // Without an opened RTS folder the saved tab gives way to the one where the folder is entered.
  if (!s.vfs) s.tab = tab_settings;
  // Said on standard error by the store; here in the menu's message line.
  if (const std::string& problem = viewer::settings_write_problem(); !problem.empty()) {
    if (!s.status_message.empty()) s.status_message += " ";
    s.status_message += viewer::trf(
        "The settings cannot be saved: %s. The choices of this game are not kept.", problem.c_str());
  }
}

Launcher::~Launcher() {
  // The game goes on after the menu.
  if (state_->game_process) state_->game_process->leave_running();
}

Launcher::State& Launcher::state() { return *state_; }
const Launcher::State& Launcher::state() const { return *state_; }

std::string_view Launcher::display_name() const { return "Tarvelo"; }
std::string Launcher::attach(const viewer::SceneGpu&, viewer::ViewerCamera&) { return {}; }
void Launcher::detach() {}

void Launcher::update(renderer::ModelRenderer&, viewer::ViewerCamera&, const viewer::SceneClock&,
                      const viewer::SceneInput&) {
  poll_game();
  poll_update();
  take_consist_checks(false);
}

void Launcher::submit(renderer::ModelRenderer&, const viewer::FrameView&) {}
void Launcher::draw_panel(viewer::ViewerCamera&) { draw(); }
bool Launcher::wants_close() const { return restart_requested(); }

// Can switch the check off but not on: a saved "off" stays off even when `on` is true.
void Launcher::set_update_check(bool on) { state_->update_check = state_->update_check && on; }

// An unknown word gives a negative tab and changes nothing. Unlike choose_tab(), this does not
// save the tab as a setting.
void Launcher::select_tab(std::string_view word) {
  const std::int32_t tab = tab_of_word(word);
  if (tab < 0) return;
  state_->tab = tab;
  state_->select_tab = true;
}

std::string Launcher::single_command() const { return build_game_command(0); }
std::string Launcher::network_command() const { return build_game_command(1); }
bool Launcher::restart_requested() const { return state_->restart_requested; }

}  // namespace tarvelo::game
