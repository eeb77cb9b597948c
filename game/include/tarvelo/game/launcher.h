#pragma once
// The game menu: one scene in the window loop that sets up a game on an RTS folder, starts the
// simulator and follows it. Every tab and the play road work on its one State record
// (launcher_state.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::formats {
struct RouteActivity;
}  // namespace tarvelo::formats

namespace tarvelo::game {

class Launcher : public viewer::ViewerScene {
 public:
  struct State;

  // `game_folder` is the folder of the menu program. Reads the settings, tidies what an update left
  // and scans the RTS folder; never fails.
  explicit Launcher(const std::filesystem::path& game_folder);
  // A running game keeps running; only its handle is let go.
  ~Launcher() override;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  State& state();
  const State& state() const;

  // The scene.
  std::string_view display_name() const override;
  std::string attach(const viewer::SceneGpu& gpu, viewer::ViewerCamera& camera) override;
  void detach() override;
  void update(renderer::ModelRenderer& renderer, viewer::ViewerCamera& camera,
              const viewer::SceneClock& clock, const viewer::SceneInput& input) override;
  void submit(renderer::ModelRenderer& renderer, const viewer::FrameView& view) override;
  void draw_panel(viewer::ViewerCamera& camera) override;
  // The menu's window is all a capture of it shows.
  bool capture_shows_interface() const override { return true; }
  void draw_capture_interface(viewer::ViewerCamera&) override { draw(); }
  bool wants_close() const override;

  // Entry.
  void set_update_check(bool on);
  // "single", "network", "settings", "graphics" or "info"; any other word changes nothing.
  void select_tab(std::string_view word);
  std::string single_command() const;
  std::string network_command() const;
  void set_updated_from(std::string_view old_version);
  bool restart_requested() const;

  // Settings.
  void load_settings();
  void save_settings();
  void set_root(const std::filesystem::path& folder);
  void load_graphics_settings();
  std::string address_text() const;
  std::string nick_text() const;

  // The simulator's command line; empty when not ready for the mode (0 single, 1 network) or
  // when the simulator is not found.
  std::string build_game_command(int mode) const;
  // The same as the argument list, the program first.
  std::vector<std::string> game_arguments(int mode) const;
  // Network: can_connect; single player: a route, and a situation, activity or consist unless the
  // spawn is "none"; a consist that cannot run is no choice.
  bool is_ready(int mode) const;
  // Why no command line can be built for the mode, as a console line says it; empty when one can.
  std::string command_problem(int mode) const;
  // Why the chosen consist cannot run, in the player's language, when a single-player start
  // would take it; empty otherwise.
  std::string consist_fault() const;
  // The consist checks of the last scan into the state once they are made; `wait` waits for them.
  void take_consist_checks(bool wait) const;
  bool can_connect() const;
  const formats::RouteActivity* selected_activity() const;
  bool uses_consist() const;
  std::filesystem::path situation_path() const;
  std::string summary_text() const;

  // The play road.
  void start_game(int mode);
  void poll_game();
  void read_game_log();
  void parse_status_line(std::string_view line);
  std::string status_text() const;
  void update_situations();
  // The start bar's cancel: ends a network game that connects, waits or loads; false otherwise.
  bool cancel_game();

  // The content lists.
  void scan_rts_folder();
  void scan_route_paths();
  void refresh_situations();

  // What the widgets do (the drawn widget calls these; -1 chooses none).
  void choose_route(int index);
  void choose_consist(int index);
  void choose_path(int index);
  void choose_activity(int index);
  void choose_situation(int index);
  void set_consist_filter(std::string_view text);
  void set_address(std::string_view text);
  void set_nick(std::string_view text);
  void set_root_edit(std::string_view text);
  // The settings tab's Read button: the RTS folder from its field, scanned again; saved when it holds ROUTES.
  void read_root_edit();
  // "From the registry": the RTS folder the registry names, then read; else the tab's warning.
  void take_root_from_registry();
  // The tab bar's choice, saved at once as "launcher_tab".
  void choose_tab(int tab);
  // 0 Russian, 1 English, saved at once as "language".
  void choose_language(std::uint8_t language);

  // The updater's menu side, once a frame.
  void poll_update();

  // The menu's window (drawn by the tab files).
  void draw();

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tarvelo::game
