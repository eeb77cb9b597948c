#pragma once
// What the menu's window shows and what its own widgets do, beside the Launcher's operations: the
// tab bar and start bar, the conditions of their disabled blocks, the graphics tab's controls and
// the ACE buttons.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {
struct Activity;
struct RouteActivity;
struct TrackPath;
}  // namespace tarvelo::formats

namespace tarvelo::update {
struct UpdaterSnapshot;
}  // namespace tarvelo::update

namespace tarvelo::game {

class Launcher;

void draw_tabs(Launcher& launcher);
void draw_start_bar(Launcher& launcher, float width, float height, float message_reserve);
// The updater's parts of the window: the modal update window and the settings tab's section.
void draw_update_popup(Launcher& launcher);
void draw_update_settings(Launcher& launcher, float label_width);
// Tests the game folder (a source build, writable) and asks for the update window.
void open_update_popup(Launcher& launcher);
// The translated message of a failure and, when there is one, ": " and its untranslated detail.
std::string update_error_text(const update::UpdaterSnapshot& snapshot);

// The start bar's two summary lines; the first one disabled when nothing can start yet.
struct StartSummary {
  std::string first;
  bool first_disabled = false;
  std::string second;  // disabled; empty for none
};
// With `file_names`, a scenario is named by its file (shorter) rather than by its own name.
StartSummary start_bar_summary(const Launcher& launcher, bool file_names = false);
bool start_bar_shown(const Launcher& launcher);
// A network game that connects, waits or loads: the bar's button is Cancel.
bool cancel_shown(const Launcher& launcher);
bool start_enabled(const Launcher& launcher);
const char* start_label(const Launcher& launcher);
// The single tab's consist and path columns, and its trip table.
bool consist_lists_enabled(const Launcher& launcher);
bool trip_enabled(const Launcher& launcher);

// The display names of the lists: a path's or a scenario's name, else its file name or id.
std::string path_display_name(const formats::TrackPath& path);
std::string activity_display_name(const formats::RouteActivity& entry);
// The consist of the activity's player train; empty when it names none.
std::string activity_player_consist(const formats::Activity& activity);
// The trains of the activity's traffic services.
std::size_t traffic_train_count(const formats::Activity& activity);
// Characters of a UTF-8 text: the bytes that are no continuation bytes.
std::size_t nick_characters(std::string_view nick);
// The network tab's list of servers joined before: the address field takes the server's text.
void choose_server(Launcher& launcher, std::size_t index);

// The graphics tab. The field of view shown: the settings' one, else the RTS folder's config.ini
// (read again only when the folder changes), else 48.7.
float current_fov(Launcher& launcher);
// A preset button: the preset's values in the graphics record (saved at the tab's frame end).
void press_graphics_preset(Launcher& launcher, int preset);
// The FPS slider stands at 501 for no limit; a move saves "fps_limit" at once.
int fps_slider_position(int fps_limit);
void move_fps_slider(Launcher& launcher, int position);
// Saves the graphics keys that changed since the last save; run at the end of the tab's frame.
void save_graphics_changes(Launcher& launcher);

// The ACE section's buttons: the tool's exit code (0xFFFFFFFF when it failed), or nothing when
// no tool is found and no button is drawn. The result line goes to the state's ace_message.
std::optional<std::uint32_t> press_ace_button(Launcher& launcher, bool register_tool);

}  // namespace tarvelo::game
