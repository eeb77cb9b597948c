#pragma once
// The menu's one state record, owned by the Launcher; every tab, the play road and the updater's
// menu side read and write it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/activities/route_activity.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/stock/consist_stock_check.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/platform/child_process.h"
#include "tarvelo/update/updater.h"
#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"

namespace tarvelo::game {

// Enumerations as the fields hold them.
enum MenuTab : std::int32_t {
  tab_single = 0,
  tab_network = 1,
  tab_settings = 2,
  tab_graphics = 3,
  tab_info = 4
};
enum GamePhase : std::int32_t {
  phase_none = 0,
  phase_connecting = 1,
  phase_waiting = 2,
  phase_loading = 3,
  phase_playing = 4,
  phase_failed = 5,
};
inline constexpr std::int32_t spawn_none = 3;
inline constexpr std::int32_t role_driver = 0;
inline constexpr std::int32_t role_dispatcher = 1;

struct Launcher::State {
  std::filesystem::path game_folder;
  std::filesystem::path root;
  std::array<char, 1024> root_edit{};
  std::shared_ptr<core::Vfs> vfs;
  std::vector<std::string> routes;
  std::vector<std::string> consists;
  // Whether each consist of the list can run as the player's train, in the list's order; empty
  // while the checks of the last scan still run beside the menu.
  std::vector<formats::ConsistStockCheck> consist_checks;
  std::future<std::vector<formats::ConsistStockCheck>> pending_consist_checks;
  std::vector<formats::TrackPath> paths;
  std::int32_t route_index = -1;
  std::int32_t consist_index = -1;
  std::int32_t path_index = -1;
  std::array<char, 128> consist_filter{};
  std::int32_t time_minutes = 720;
  std::int32_t season = 1;
  std::int32_t weather = 0;
  std::int32_t start_mode = 0;
  std::int32_t spawn = 0;
  std::vector<std::string> situations;
  std::int32_t situation_index = -1;
  std::vector<formats::RouteActivity> activities;
  std::int32_t activity_index = -1;
  bool sound = true;
  float volume = 0.5f;
  bool vsync = true;
  viewer::GraphicsSettings graphics;
  std::optional<float> fov;
  std::int32_t fps_limit = 0;
  std::uint8_t window_mode = 0;
  std::string status_message;
  // The tab whose start bar the message belongs to (a game's start and end); -1 for every tab.
  std::int32_t status_tab = -1;
  bool registry_has_no_root = false;
  std::int32_t tab = 0;
  bool select_tab = true;
  std::array<char, 256> address_edit{};
  std::array<char, 64> nick_edit{};
  std::vector<std::string> servers;
  std::int32_t net_spawn = 1;
  std::int32_t role = 0;
  std::int32_t own_server_port = 800;
  std::int32_t own_server_players = 0;
  bool game_is_network = false;
  bool game_cancelled = false;
  std::int32_t phase = 0;
  std::string failure_word;
  std::string status_argument;
  std::string game_address;
  std::string game_nick;
  std::int64_t log_offset = 0;
  std::string log_pending;
  // The pending bytes grew too long and were dropped; the rest of that line is skipped.
  bool log_overlong = false;
  std::int64_t next_log_read = 0;
  std::int64_t next_situation_refresh = 0;
  std::optional<platform::ChildProcess> game_process;
  update::Updater updater;
  bool update_check = true;
  bool check_started = false;
  bool manual_check = false;
  bool popup_requested = false;
  bool source_build = false;
  bool folder_writable = false;
  // A button of the update window pressed from outside (the menu probe); the next frame takes it.
  std::string update_click;
  std::int32_t last_state = 0;
  bool restart_requested = false;
  std::int64_t cleanup_at = 0;
  std::string ace_message;
  std::filesystem::path rts_fov_root;
  float rts_fov = 48.7f;
  // The window's own: the graphics record as the settings file last got it from the tab (none
  // before the tab's first frame), and the RTS folder's chooser.
  std::optional<viewer::GraphicsSettings> graphics_saved;
  viewer::FileDialogState folder_picker;
};

}  // namespace tarvelo::game
