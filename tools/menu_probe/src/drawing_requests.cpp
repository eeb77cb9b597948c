// The probe's requests about what the window draws: one logged frame, the start bar's and the
// single tab's enabled states, the graphics presets and FPS slider, the ACE buttons and the field
// of view.

#include <imgui.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "menu_requests.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::tools {

namespace {

// Takes the text only if the whole of it is a number that fits an int: "12" gives 12, while "12x",
// "+5", an empty text and 99999999999 give nothing. Without the check of end, "12x" would pass as
// 12.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Draws one frame and answers with the number of logged lines, then the lines themselves. It also
// changes the launcher, since it takes the consist checks and selects a tab before drawing.
std::string frame(MenuProbe& probe) {
  game::Launcher& launcher = probe.launcher;
  // As the window shows it once the consists' checks have ended.
  launcher.take_consist_checks(true);
  // Selects the tab that the state already names, so that this frame draws that one.
  launcher.select_tab(game::tab_word(launcher.state().tab));
  ImGui::NewFrame();
  // The drawing has to stand between NewFrame and Render, as ImGui demands. The log gets a name
  // because the lines are views that own no text, and they are read until the answer is built.
  const std::string log = viewer::logged_text([&] { launcher.draw(); });
  ImGui::Render();
  const std::vector<std::string_view> lines = viewer::logged_lines(log);
  std::string answer = "text " + std::to_string(lines.size());
  for (std::string_view line : lines) answer += "\n" + std::string(line);
  return answer;
}

// The start figure is 1 also while the button serves to cancel, so read it together with the
// label. One flag answers for both the consists and the paths.
std::string enabled(MenuProbe& probe) {
  const game::Launcher& launcher = probe.launcher;
  const bool lists = game::consist_lists_enabled(launcher);
  const bool start = game::cancel_shown(launcher) || game::start_enabled(launcher);
  return std::string("start ") + (start ? "1" : "0") + " label " + game::start_label(launcher) +
         " consists " + (lists ? "1" : "0") + " paths " + (lists ? "1" : "0") + " trip " +
         (game::trip_enabled(launcher) ? "1" : "0");
}

std::string graphics_preset(MenuProbe& probe, std::string_view rest) {
  const std::optional<int> preset = number(rest);
  // Presets run from 0 to 3; anything else is refused before the launcher is touched.
  if (!preset || *preset < 0 || *preset > 3) return "error no preset " + std::string(rest);
  game::press_graphics_preset(probe.launcher, *preset);
  return "ok";
}

std::string fps(MenuProbe& probe, std::string_view rest) {
  const std::optional<int> position = number(rest);
  if (!position) return "error no number " + std::string(rest);
  // The position goes on as given, with no range check here.
  game::move_fps_slider(probe.launcher, *position);
  return "ok";
}

std::string preset(MenuProbe& probe) {
  const std::optional<viewer::QualityPreset> match =
      viewer::matching_quality_preset(probe.launcher.state().graphics);
  // Settings that match none of the presets answer "custom" instead of a number.
  return match ? "preset " + std::to_string(*match) : "preset custom";
}

// Only the two exact words are taken, and "register" becomes true. Having no code at all is a
// different answer from a failing code, which comes with the launcher's message.
std::string ace(MenuProbe& probe, std::string_view rest) {
  if (rest != "register" && rest != "remove") return "error ace register|remove";
  const std::optional<std::uint32_t> code = game::press_ace_button(probe.launcher, rest == "register");
  if (!code)
    return std::string("ace none message ") + viewer::tr("tarvelo-ace is not found beside the game.");
  // The code is printed as signed, so 0xFFFFFFFF shows as -1.
  return "ace " + std::to_string(static_cast<std::int32_t>(*code)) + " message " +
         probe.launcher.state().ace_message;
}

std::string fov(MenuProbe& probe) {
  // One decimal is kept, so 45.04 answers "fov 45.0".
  char text[32];
  std::snprintf(text, sizeof text, "fov %.1f", game::current_fov(probe.launcher));
  return text;
}

}  // namespace

// Requests that use no text are wrapped in a lambda that drops it; the others have the table's
// signature already.
std::vector<MenuRequestEntry> drawing_requests() {
  return {
      {"frame", [](MenuProbe& p, std::string_view) { return frame(p); }},
      {"enabled", [](MenuProbe& p, std::string_view) { return enabled(p); }},
      {"gpreset", graphics_preset},
      {"fps", fps},
      {"preset", [](MenuProbe& p, std::string_view) { return preset(p); }},
      {"ace", ace},
      {"fov", [](MenuProbe& p, std::string_view) { return fov(p); }},
  };
}

}  // namespace tarvelo::tools
