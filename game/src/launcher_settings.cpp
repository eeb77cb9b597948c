/*
 * Moves the menu's state to and from the settings store. load_settings() picks the RTS folder,
 * then reads each value with a default and forces it into its range, so the rest of the menu can
 * index and format without checks of its own. save_settings() writes the choices back under the
 * same keys. The text fields are edited as raw buffers, and address_text() and nick_text() give
 * their trimmed form to whoever saves or uses them.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tarvelo/core/rts_registry.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/rts_scan.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::game {

namespace {

// A leading number, as the graphics tab reads "fov".
std::optional<float> leading_number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // NAN as the fallback tells text without a number apart from any real value, zero included.
  const float value = parse_float_setting(*text, NAN);
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace

void Launcher::load_settings() {
  State& s = *state_;
  std::filesystem::path root;
  // A saved folder counts if it still holds ROUTES. Otherwise the current directory and its
  // parents are searched, then the game's folder and its parents, and at last the registry is
  // asked; the root stays empty when that fails too.
  if (const auto saved = viewer::read_setting("root"); saved && has_routes_folder(utf8_to_wide(*saved)))
    root = utf8_to_wide(*saved);
  if (root.empty()) {
    std::error_code error;
    root = search_rts_folder({std::filesystem::current_path(error), s.game_folder});
  }
  if (root.empty()) root = core::rts_root_from_registry().value_or(std::filesystem::path());
  set_root(root);

  // Minutes since midnight, noon by default. The upper limit keeps the clock valid: a saved 1500
  // becomes 1439, which is 23:59.
  s.time_minutes = std::clamp(read_int_setting("launcher_time", 720), 0, 1439);
  s.season = std::clamp(read_int_setting("launcher_season", 1), 0, 3);
  s.weather = std::clamp(read_int_setting("launcher_weather", 0), 0, 2);
  s.start_mode = std::clamp(read_int_setting("launcher_start", 0), 0, 2);
  s.sound = read_int_setting("launcher_sound", 1) != 0;
  s.volume = std::clamp(read_float_setting("volume", 0.5f), 0.0f, 1.0f);

  viewer::set_mouse_sensitivity(read_float_setting("mouse_sensitivity", 1.0f));
  viewer::set_head_motion(read_float_setting("head_motion", 0.25f));
  // For both of these settings just the exact word "rts" selects the RTS behaviour; a missing or
  // unknown word means the other one.
  viewer::set_own_rail_joints(viewer::read_setting("rail_joints").value_or("tarvelo") != "rts");
  viewer::set_rts_body_motion(viewer::read_setting("body_motion").value_or("tarvelo") == "rts");

  s.vsync = read_int_setting("launcher_vsync", 1) != 0;
  load_graphics_settings();
  s.spawn = std::clamp(read_int_setting("launcher_spawn", 0), 0, 3);
  s.fps_limit = viewer::clamp_fps_limit(read_int_setting("fps_limit", 0));
  const auto mode = viewer::parse_window_mode(viewer::read_setting("window_mode").value_or(""));
  // A missing or unknown word gives mode 0.
  s.window_mode = mode ? static_cast<std::uint8_t>(*mode) : 0;

  const std::string tab = viewer::read_setting("launcher_tab").value_or("");
  // The word "controls" opens the information tab. Another unknown word gives a negative index,
  // which max() turns into the first tab.
  s.tab = tab == "controls" ? tab_info : std::max(tab_of_word(tab), 0);

  copy_to_buffer(s.address_edit, viewer::read_setting("mp_address").value_or("127.0.0.1"));
  copy_to_buffer(s.nick_edit, viewer::read_setting("mp_nick").value_or(""));
  s.servers = split_list(viewer::read_setting("mp_servers").value_or(""));
  const std::string spawn = viewer::read_setting("mp_spawn").value_or("");
  // A word that is neither of the two leaves net_spawn as the state was created; the role below
  // works the same way.
  if (spawn == "cab") s.net_spawn = 0;
  if (spawn == "above") s.net_spawn = 1;
  const std::string role = viewer::read_setting("mp_role").value_or("");
  if (role == "driver") s.role = role_driver;
  if (role == "dispatcher") s.role = role_dispatcher;
}

void Launcher::save_settings() {
  const State& s = *state_;
  auto save = [](std::string_view key, std::string_view value) { viewer::save_setting(key, value); };
  auto number = [](std::int32_t value) { return std::to_string(value); };
  save("root", path_utf8(s.root));
  // Names are saved rather than indexes, so a route added to the folder does not shift the choice.
  // With no route or consist chosen, the name saved earlier stays in the store.
  if (s.route_index >= 0 && s.route_index < static_cast<int>(s.routes.size()))
    save("launcher_route", s.routes[s.route_index]);
  if (s.consist_index >= 0 && s.consist_index < static_cast<int>(s.consists.size()))
    save("launcher_consist", s.consists[s.consist_index]);
  const bool has_path = s.path_index >= 0 && s.path_index < static_cast<int>(s.paths.size());
  // Here an empty name is written, unlike for the route and consist: having no path is a choice of
  // its own and must replace the old one. The situation below follows the same rule.
  save("launcher_path", has_path ? s.paths[s.path_index].name : "");
  save("launcher_time", number(s.time_minutes));
  save("launcher_season", number(s.season));
  save("launcher_weather", number(s.weather));
  save("launcher_start", number(s.start_mode));
  save("launcher_sound", s.sound ? "1" : "0");
  save("volume", viewer::float_to_text(s.volume));
  save("launcher_vsync", s.vsync ? "1" : "0");
  save("launcher_spawn", number(s.spawn));
  const bool has_situation =
      s.situation_index >= 0 && s.situation_index < static_cast<int>(s.situations.size());
  save("launcher_situation", has_situation ? s.situations[s.situation_index] : "");
  save("launcher_tab", tab_word(s.tab));
  save("mp_address", address_text());
  save("mp_nick", nick_text());
  // The semicolon stands between addresses and not after the last: two servers give "a;b", and
  // none gives empty text.
  std::string servers;
  for (const std::string& server : s.servers) {
    if (!servers.empty()) servers += ';';
    servers += server;
  }
  save("mp_servers", servers);
  save("mp_spawn", s.net_spawn == 0 ? "cab" : "above");
  save("mp_role", s.role == role_dispatcher ? "dispatcher" : "driver");
}

// Keeps the folder and its text field in step. It scans nothing, so the caller has to follow with
// scan_rts_folder() for the lists to match.
void Launcher::set_root(const std::filesystem::path& folder) {
  state_->root = folder;
  copy_to_buffer(state_->root_edit, path_utf8(folder));
}

void Launcher::load_graphics_settings() {
  State& s = *state_;
  s.graphics = viewer::read_graphics_settings();
  // Cleared first, so that on a repeated load a setting that has gone, or holds no number, does
  // not leave the old angle behind. A value outside the range is pulled in: 120 becomes 100.
  s.fov.reset();
  if (const auto value = leading_number(viewer::read_setting("fov")))
    s.fov = std::clamp(*value, 15.0f, 100.0f);
}

std::string Launcher::address_text() const { return trim_blanks(buffer_text(state_->address_edit)); }
std::string Launcher::nick_text() const { return trim_blanks(buffer_text(state_->nick_edit)); }

}  // namespace tarvelo::game
