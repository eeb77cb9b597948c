// The updater's parts of the menu's window: the modal update window and the settings tab's
// Updates section. Release texts and error details are shown as they are, never translated.

#include <imgui.h>

#include <algorithm>

#include "tarvelo/core/version_text.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/game/open_url.h"
#include "tarvelo/game/program_folder.h"
#include "tarvelo/update/install.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// A window button; a press from outside counts only for a button that is drawn and enabled.
bool button(Launcher::State& s, const char* label, bool enabled = true) {
  // The height follows the font, 1.3 times a normal frame (a frame of 20 gives a button of 26),
  // and a width of 0 lets ImGui fit the button to its translated label.
  const float height = ImGui::GetFrameHeight() * 1.3f;
  ImGui::BeginDisabled(!enabled);
  bool pressed = ImGui::Button(tr(label), ImVec2(0, height));
  ImGui::EndDisabled();
  // The request is compared with the untranslated label, so it works in whatever language is
  // shown. It is cleared when taken, so one request gives one press; a request for a disabled
  // button stays in update_click.
  if (enabled && s.update_click == label) {
    s.update_click.clear();
    pressed = true;
  }
  return pressed;
}

// "Release page", "Later" and "Skip this version": true when the popup is to close.
bool offer_buttons(Launcher::State& s, const update::ReleaseInfo& release, bool first_on_line) {
  bool close = false;
  // False when the Update button has just been drawn, so that these three buttons continue its
  // line.
  if (!first_on_line) ImGui::SameLine();
  if (button(s, "Release page")) open_url(release.page);
  ImGui::SameLine();
  if (button(s, "Later")) close = true;
  ImGui::SameLine();
  if (button(s, "Skip this version")) {
    // The skip is stored as this release's own tag, so it names one version and is no general
    // switch for updates.
    viewer::save_setting("update_skip", release.tag);
    close = true;
  }
  return close;
}

// The states for which the modal window has something to draw. In the others, such as checking and
// up_to_date, draw_update_popup closes itself.
bool shows_window(update::UpdateState state) {
  return state == update::available || state == update::downloading || state == update::installing ||
         state == update::installed || state == update::failed;
}

}  // namespace

// Only the message goes through the text table; the detail is appended after a colon. A message
// "M" with detail "d" gives "M: d", and with an empty detail there is no colon.
std::string update_error_text(const update::UpdaterSnapshot& snapshot) {
  std::string text = tr(snapshot.message.c_str());
  if (!snapshot.detail.empty()) text += ": " + snapshot.detail;
  return text;
}

// Looks at the game's folder once, when the window is asked for, and keeps both answers in the
// state, so that draw_update_popup need not probe the disk in each frame.
void open_update_popup(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  s.source_build = update::is_source_build_folder(s.game_folder);
  // A build folder of the sources is not probed, so folder_writable is false there as well. Code
  // that tells the two cases apart has to test source_build first.
  s.folder_writable = !s.source_build && update::folder_is_writable(s.game_folder);
  // Only a request is left here. ImGui derives a popup's id from the window and id stack of the
  // caller, and this function is also called from inside the settings tab, so OpenPopup has to be
  // called where BeginPopupModal is.
  s.popup_requested = true;
}

void draw_update_popup(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  // The request is used up by one OpenPopup; left set, it would open the window again right after
  // the user closed it.
  if (s.popup_requested) {
    ImGui::OpenPopup("##update");
    s.popup_requested = false;
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The pivot of one half puts the window's middle, not its corner, on the middle of the display.
  // It is set in each frame because the height changes with the state's contents.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // At most 620 wide with 40 left free on a narrow display: 1280 gives 620, 640 gives 600. A
  // height of 0 fits the contents.
  ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 40.0f, 620.0f), 0));
  // EndPopup may only be called after this returned true, hence the plain return here and the
  // EndPopup on each later way out.
  if (!ImGui::BeginPopupModal(
          "##update", nullptr,
          ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove))
    return;
  // One copy serves the whole frame, so the state, the release and the byte counts drawn together
  // belong together.
  const update::UpdaterSnapshot snapshot = s.updater.state();
  // An open window closes itself when the updater leaves the states it can show, for instance when
  // a new check begins. The release is tested too, because it is dereferenced below.
  if (!snapshot.release || !shows_window(snapshot.state)) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  const update::ReleaseInfo& release = *snapshot.release;
  const std::string version(core::version_text());
  if (ImFont* font = viewer::heading_font()) ImGui::PushFont(font);
  ImGui::TextUnformatted(tr("A new version of Tarvelo"));
  if (viewer::heading_font()) ImGui::PopFont();
  ImGui::TextUnformatted(
      viewer::trf("%s is out; you have %s.", release.tag.c_str(), version.c_str()).c_str());
  if (!release.whats_new.empty()) {
    ImGui::Spacing();
    // The release text goes in as an argument and not as the format, since a percent sign in it
    // would otherwise be read as a conversion.
    ImGui::TextWrapped("%s", release.whats_new.c_str());
  }
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();

  // While a game process is held, Update and Try again are drawn but disabled; the other buttons
  // keep working.
  const bool game_running = static_cast<bool>(s.game_process);
  bool close = false;
  switch (snapshot.state) {
    case update::available:
      if (s.source_build) {
        note_text(
            tr("This is a build folder of the sources: an update does not replace it. The release can be "
               "downloaded from its page."));
        ImGui::Spacing();
        close = offer_buttons(s, release, true);
      } else if (!s.folder_writable) {
        warning_text(viewer::trf("The game's folder cannot be written to (%s): download the release from its "
                                 "page, or start the menu as administrator.",
                                 s.game_folder.string().c_str())
                         .c_str());
        ImGui::Spacing();
        close = offer_buttons(s, release, true);
      } else {
        note_text(game_running
                      ? tr("Close the game to update.")
                      : tr("The archive is downloaded and checked, the game's files are replaced, and "
                           "the menu starts again. Your settings stay."));
        ImGui::Spacing();
        push_button_colours(go_colours);
        // A press only starts the work and does not set close: the window stays and follows the
        // states of later snapshots.
        if (button(s, "Update", !game_running))
          s.updater.start_install(s.game_folder, update_download_folder(), old_files_list_path());
        // The count has to equal the number of colours push_button_colours puts on ImGui's stack.
        ImGui::PopStyleColor(3);
        close = offer_buttons(s, release, false);
      }
      break;
    case update::downloading: {
      // A total of 0 means no size to divide by, so the bar stays empty. With 5242880 of 10485760
      // bytes the fraction is 0.5 and the label reads 5.0 of 10.0 MB.
      const float fraction = snapshot.total == 0 ? 0.0f
                                                 : static_cast<float>(static_cast<double>(snapshot.received) /
                                                                      static_cast<double>(snapshot.total));
      const std::string label =
          viewer::trf("Downloading: %.1f of %.1f MB", static_cast<double>(snapshot.received) / 1048576.0,
                      static_cast<double>(snapshot.total) / 1048576.0);
      ImGui::ProgressBar(std::min(fraction, 1.0f), ImVec2(-1, 0), label.c_str());
      ImGui::Spacing();
      // This only raises the updater's flag. The window goes on showing the download until a
      // snapshot brings another state.
      if (button(s, "Cancel")) s.updater.cancel() = true;
      break;
    }
    case update::installing:
      ImGui::TextUnformatted(tr("Checking the archive and installing..."));
      break;
    case update::installed:
      ImGui::TextUnformatted(tr("Installed. The menu starts again."));
      break;
    // shows_window has let only five states through and four are handled above, so this is the
    // failed state.
    default: {
      warning_text(update_error_text(snapshot).c_str());
      ImGui::Spacing();
      // The same two conditions under which the Update button is offered, as found when the window
      // was requested.
      const bool can_retry = !s.source_build && s.folder_writable;
      if (can_retry) {
        if (button(s, "Try again", !game_running))
          s.updater.start_install(s.game_folder, update_download_folder(), old_files_list_path());
        ImGui::SameLine();
      }
      if (button(s, "Release page")) open_url(release.page);
      ImGui::SameLine();
      if (button(s, "Close")) close = true;
      break;
    }
  }
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_update_settings(Launcher& launcher, float label_width) {
  Launcher::State& s = launcher.state();
  ImGui::SeparatorText(tr("Updates"));
  if (begin_form_table("##update_form", label_width)) {
    form_row("Version");
    ImGui::AlignTextToFramePadding();
    const std::string_view version = core::version_text();
    // A string_view need not end in a zero byte, so both ends are passed.
    ImGui::TextUnformatted(version.data(), version.data() + version.size());
    form_row("Check for a new version at the start");
    if (ImGui::Checkbox("##update_check", &s.update_check))
      viewer::save_setting("update_check", s.update_check ? "1" : "0");
    ImGui::EndTable();
  }
  const update::UpdaterSnapshot snapshot = s.updater.state();
  switch (snapshot.state) {
    case update::checking:
      note_text(tr("Asking GitHub for the latest version..."));
      break;
    case update::up_to_date:
      note_text(viewer::trf("This is the latest version (%s).",
                            snapshot.release ? snapshot.release->tag.c_str() : "")
                    .c_str());
      break;
    // These four states share one line, and its button opens the modal window, which picks its
    // contents by the state itself.
    case update::available:
    case update::downloading:
    case update::installing:
    case update::installed:
      if (snapshot.release) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(viewer::trf("Version %s is out.", snapshot.release->tag.c_str()).c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton(tr("Update..."))) open_update_popup(launcher);
      }
      break;
    case update::failed:
      warning_text(update_error_text(snapshot).c_str());
      break;
    default:
      break;
  }
  // ImGui reports no press for a disabled button, so a second check cannot be started here while
  // the updater is busy.
  ImGui::BeginDisabled(s.updater.busy());
  if (ImGui::Button(tr("Check now"))) {
    // Set before the check starts, so that the mark is in place when the result arrives.
    s.manual_check = true;
    s.updater.start_check(core::version_text());
  }
  ImGui::EndDisabled();
  note_text(
      tr("The menu asks GitHub for the latest release (not the nightly build). An update downloads its "
         "archive, checks it and replaces the game's files; the settings stay."));
}

}  // namespace tarvelo::game
