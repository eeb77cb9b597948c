// The probe's requests about the updater's menu side: waiting for the updater frame by frame,
// Check now, the update window's texts and buttons, the restart and the message after an update.

#include <imgui.h>

#include <chrono>
#include <string>
#include <thread>

#include "menu_requests.h"
#include "tarvelo/core/version_text.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/game/program_folder.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::tools {

namespace {

// One frame of the window: the poll, then the drawing; the lines it logged.
std::vector<std::string> frame_lines(MenuProbe& probe) {
  game::Launcher& launcher = probe.launcher;
  launcher.poll_update();
  ImGui::NewFrame();
  const std::string log = viewer::logged_text([&] { launcher.draw(); });
  ImGui::Render();
  std::vector<std::string> lines;
  for (std::string_view line : viewer::logged_lines(log)) lines.emplace_back(line);
  return lines;
}

// The update window is open when its heading was drawn.
bool shows_popup(const std::vector<std::string>& lines) {
  const std::string heading = viewer::tr("A new version of Tarvelo");
  for (const std::string& line : lines)
    if (line == heading) return true;
  return false;
}

std::string wait_update(MenuProbe& probe, std::string_view rest) {
  double seconds = 30;
  if (!rest.empty()) seconds = std::stod(std::string(rest));
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::string> lines = frame_lines(probe);
  while (probe.launcher.state().updater.busy() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = frame_lines(probe);
  }
  // The frame after the end of a worker opens what the poll asked for.
  lines = frame_lines(probe);
  const update::UpdaterSnapshot s = probe.launcher.state().updater.state();
  return "update " + std::string(update::state_name(s.state)) + " popup " + (shows_popup(lines) ? "1" : "0") +
         " message " + s.message + " detail " + s.detail;
}

std::string check_now(MenuProbe& probe) {
  game::Launcher::State& s = probe.launcher.state();
  if (!s.updater.busy()) {
    s.manual_check = true;
    s.updater.start_check(core::version_text());
  }
  return "ok";
}

std::string update_frame(MenuProbe& probe) {
  const std::vector<std::string> lines = frame_lines(probe);
  std::string answer = "text " + std::to_string(lines.size());
  for (const std::string& line : lines) answer += "\n" + line;
  return answer;
}

std::string click(MenuProbe& probe, std::string_view rest) {
  game::Launcher::State& s = probe.launcher.state();
  s.update_click = std::string(rest);
  frame_lines(probe);
  const bool taken = s.update_click.empty();
  s.update_click.clear();
  return taken ? "ok" : "error no button";
}

std::string restart(MenuProbe& probe) {
  game::Launcher& launcher = probe.launcher;
  const bool close = launcher.wants_close();
  if (launcher.restart_requested())
    game::start_program(launcher.state().game_folder / "tarvelo_game",
                        {"--updated", std::string(core::version_text())});
  return std::string("wants_close ") + (close ? "1" : "0");
}

std::string updated(MenuProbe& probe, std::string_view rest) {
  probe.launcher.set_updated_from(rest);
  return "status " + probe.launcher.state().status_message;
}

}  // namespace

std::vector<MenuRequestEntry> update_requests() {
  return {
      {"uwait", wait_update},
      {"ucheck", [](MenuProbe& p, std::string_view) { return check_now(p); }},
      {"uframe", [](MenuProbe& p, std::string_view) { return update_frame(p); }},
      {"uclick", click},
      {"restart", [](MenuProbe& p, std::string_view) { return restart(p); }},
      {"updated", updated},
  };
}

}  // namespace tarvelo::tools
