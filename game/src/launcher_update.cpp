/*
 * Drives the updater from the menu's regular polling: it starts one automatic check, removes
 * replaced files when their time has come, offers a found release and asks for a restart after an
 * install. What happens at the end of a check hangs on the change between last_state and the new
 * snapshot, so each poll stores the state last.
 */
#include "tarvelo/core/version_text.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/game/program_folder.h"
#include "tarvelo/update/old_files.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

void Launcher::poll_update() {
  State& s = *state_;
  if (!s.check_started && s.update_check) {
    s.check_started = true;
    s.updater.start_check(core::version_text());
  }
  if (s.cleanup_at != 0 && viewer::steady_clock_ns() >= s.cleanup_at) {
    s.cleanup_at = 0;
    update::remove_old_files(old_files_list_path());
  }
  const update::UpdaterSnapshot snapshot = s.updater.state();
  // True just on the poll that sees checking end, so the popup is not reopened on later polls. A
  // tag equal to update_skip stays silent unless manual_check is set.
  if (s.last_state == update::checking && snapshot.state != update::checking) {
    if (snapshot.state == update::available && snapshot.release &&
        (s.manual_check || viewer::read_setting("update_skip").value_or("") != snapshot.release->tag))
      open_update_popup(*this);
    s.manual_check = false;
  }
  if (snapshot.state == update::installed) s.restart_requested = true;
  s.last_state = snapshot.state;
}

void Launcher::set_updated_from(std::string_view old_version) {
  const std::string old_text(old_version);
  // A negative tab makes draw() show the message under every tab.
  state_->status_tab = -1;
  state_->status_message = viewer::trf("Tarvelo is updated: %s -> %s.", old_text.c_str(),
                                       std::string(core::version_text()).c_str());
}

}  // namespace tarvelo::game
