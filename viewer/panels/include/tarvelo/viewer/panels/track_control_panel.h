#pragma once
// The operator's window over the route's track: a map of the track with its trains, junctions,
// signals, platforms and stations, a side panel with the trains and the selected signal, the
// placing of new consists, path editing and a context menu. The work lives in files by job under
// src/track_control: data and side panel, placing, paths, menu, canvas, signal window and
// electrification. Everything runs on the main thread in the frame's panel pass.

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/simulation/track/track_run.h"
#include "tarvelo/simulation/track/world_pose.h"
#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"
#include "tarvelo/viewer/panels/track_control_actions.h"
#include "tarvelo/viewer/train/queries/train_reports.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ImVec2;

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class TrainView;

// Lower case of Latin and Cyrillic letters (Ё included) in UTF-8; other bytes are copied.
std::string fold_case_utf8(const std::string& text);
// Distance from p to the segment a-b and the segment's parameter of the nearest point.
std::pair<float, float> segment_distance(float px, float py, float ax, float ay, float bx, float by);
// "NORMAL", "SHUNT", "FAILED", "EXCL" of a signal mode, truncated and clamped to 0 to 3.
const char* signal_mode_name(float mode);
// The scale bar's metres for `scale` pixels per metre: the first of 1, 10, 100, 1000, 2000,
// 4000, ... whose bar is 60 pixels or longer.
double scale_bar_metres(double scale);

// A script for the panel's entries, for the test hook: while `listing`, the context menu records
// its entries (submenus opened) instead of drawing them; `choose` ("A > B") presses the menu entry
// of that path, `click` the side panel's button or checkbox of that label.
struct PanelScript {
  bool listing = false;
  std::vector<std::string> lines;
  std::vector<std::string> choose;
  std::string click;
  bool pressed = false;
  bool disabled = false;
  std::vector<std::string> path;  // of the submenus being drawn
};

class TrackControlPanel {
 public:
  struct NodeTrace {
    std::uint32_t node = 0;
    std::vector<double> x, z, distance;
    double min_x = 0, max_x = 0, min_z = 0, max_z = 0;
  };
  struct StationLabel {
    std::string name;
    double mean_x = 0, mean_z = 0;
    std::uint32_t count = 0;
  };
  struct StoppingPlace {
    bool platform = true;
    std::string label;
    std::vector<double> x, z;
    double length = 0;
  };
  struct Teleport {
    std::int32_t tile_x = 0, tile_z = 0;
    double x = 0, y = 0, z = 0;
    bool face = false;
    float yaw = 0;
    bool pending = false;
  };
  enum class PickKind : std::uint8_t {
    none = 0,
    train = 1,
    junction = 2,
    signal = 3,
    track = 4,
    path_start = 5,
    path_point = 6,
    placed_consist = 7
  };
  struct Pick {
    PickKind kind = PickKind::none;
    std::uint64_t train = 0;
    std::uint32_t junction = 0;
    std::uint32_t signal = 0;
    std::uint64_t point = 0;
    simulation::TrackLocation location;
    double map_x = 0, map_z = 0;
  };
  struct Placing {
    bool active = false;
    std::string consist;
    ConsistOutline outline;
    simulation::TrackLocation location;
    std::int32_t dragged_car = -1;
    std::vector<std::array<simulation::WorldPose, 2>> car_segments;  // front, rear
    bool fits = false;
    std::string runs_into;
  };

  // The network must outlive the panel.
  TrackControlPanel(const simulation::TrackNetwork& network, const formats::RoutePosition& origin);

  // Data and window.
  void draw(TrainView& trains, simulation::SignalSystem* signals);
  void show_train(TrainView& trains, std::uint64_t train);
  void teleport_to(double map_x, double map_z, const std::optional<simulation::WorldPose>& pose);
  // Map metres of a world position against the panel's origin.
  std::pair<double, double> map_point(std::int32_t tile_x, std::int32_t tile_z, double x, double z) const;
  bool network_game() const { return static_cast<bool>(actions.throw_junction); }

  // Placing.
  void start_placing(TrainView& trains, const std::string& consist,
                     const simulation::TrackLocation& location);
  void update_placing(TrainView& trains);
  void move_placing(TrainView& trains, const simulation::TrackLocation& location);
  void nudge_placing(TrainView& trains, double metres);
  void turn_placing(TrainView& trains);
  void place_consist(TrainView& trains);
  void drop_placing();

  // New-train form and paths.
  void draw_new_train_options();
  void edit_path(TrainView& trains, std::uint64_t train);
  void add_path_point(TrainView& trains, std::uint8_t kind);
  void apply_path(TrainView& trains);

  // Menu, canvas, signal window and electrification.
  void draw_menu(TrainView& trains, simulation::SignalSystem* signals);
  void draw_canvas(TrainView& trains, simulation::SignalSystem* signals);
  Pick pick(float sx, float sy, TrainView& trains, simulation::SignalSystem* signals) const;
  std::optional<simulation::TrackLocation> nearest_track_point(float sx, float sy, float radius) const;
  std::int32_t placed_car_at(float sx, float sy) const;
  void sample_node_stretch(std::uint32_t node, double from, double to, std::vector<ImVec2>& out) const;
  void draw_rotated_label(float px, float py, float dx, float dy, std::uint32_t colour, const char* text,
                          float font_size, float side_offset, const float* reference, bool centred) const;
  void draw_hover_tooltip(float sx, float sy, simulation::SignalSystem* signals) const;
  void draw_signal_info(simulation::SignalSystem* signals);
  void draw_electrification(TrainView& trains);
  std::string source_label(std::size_t section, std::int32_t choice, TrainView& trains) const;

  // Screen point of a map point for the last frame's canvas.
  std::pair<float, float> to_screen(double x, double z) const;

  // Members, in the window's order.
  std::optional<std::uint32_t> signal_window;
  const simulation::TrackNetwork& network;
  formats::RoutePosition origin;
  std::array<float, 3> camera_position{0, 0, 0};
  std::array<float, 3> camera_forward{0, 0, -1};
  formats::RoutePosition scene_origin;
  Teleport teleport;
  std::vector<NodeTrace> node_traces;
  bool open = false;
  bool centred_once = false;
  double centre_x = 0, centre_z = 0;
  double scale = 0.25;
  std::array<float, 2> canvas_origin{0, 0}, canvas_size{0, 0};
  float right_drag_travel = 0;
  std::uint64_t selected_train = 0;
  std::optional<std::uint32_t> selected_signal;
  bool editing_path = false;
  simulation::RoutePath edited_path;
  Pick menu_target;
  std::string status;
  std::array<char, 64> name_buffer{};
  float wait_seconds = 60;
  std::array<char, 64> filter_buffer{};
  std::int32_t chosen_consist = -1;
  bool as_traffic = true;
  std::int32_t train_type = 0;
  std::int32_t start_state = 0;
  bool window_focused = false;
  Placing placing;
  bool show_signals = true, show_platforms = true, show_junction_numbers = false, show_every_path = false,
       show_signal_names = true, show_sidings = true, show_stations = true, show_electrification = false;
  std::vector<std::vector<simulation::WireStretch>> electrification_cache;  // per node
  std::vector<bool> cached_nodes;
  std::vector<StationLabel> station_labels;
  std::vector<StoppingPlace> stopping_places;
  std::function<std::string(std::uint32_t)> signal_name;
  TrackControlActions actions;
  // A chooser that answers at once, in place of the modal one (tests): the path chosen, or none.
  std::function<std::optional<std::string>(const std::string& folder)> open_consist_dialog;
  // "Browse..." waits for the modal chooser, drawn with the panel until it answers.
  FileDialogState consist_chooser;
  std::optional<FileDialogRequest> consist_browse;
  simulation::TrackLocation consist_browse_at;
  PanelScript* script = nullptr;  // the test hook's; null when drawn for the player

 private:
  void build_traces();
  void build_places();
  void draw_side_panel(TrainView& trains, simulation::SignalSystem* signals);
  void draw_consist_chooser(TrainView& trains);
  void take_browsed_consist(TrainView& trains, const std::string& path, const simulation::TrackLocation& at);
  void draw_placing_section(TrainView& trains);
  void draw_menu_entries(TrainView& trains, simulation::SignalSystem* signals);
  void draw_signal_overrides(simulation::SignalSystem& signals, std::uint32_t object);
  void draw_train_signal_choice(simulation::SignalSystem& signals, std::uint64_t train);
  // The menu's and the side panel's widgets, through the script when there is one.
  void menu_grey(const std::string& text);
  bool menu_item(const std::string& label, const char* shortcut, std::optional<bool> ticked, bool enabled);
  bool menu_begin(const std::string& label, bool enabled);
  void menu_end();
  void menu_input(const std::string& label, bool changed);
  bool menu_button(const std::string& label);
  void menu_combo(const std::string& label, const char* const* items, int count, int* value);
  bool menu_check(const std::string& label, bool* value);
  bool panel_button(const char* label);
  bool panel_check(const char* label, bool* value);
};

}  // namespace tarvelo::viewer
