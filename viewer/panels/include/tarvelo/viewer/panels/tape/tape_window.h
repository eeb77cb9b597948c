#pragma once
// The speed-recorder tape window: lists the tapes of the simulator's and the installation's
// RTS_TAPES, opens one, follows the rolling tape while it grows and draws it as a recorder's
// paper strip (tape_paper.cpp). Main thread only, inside the frame's window pass.

#include "tarvelo/simulation/log/train_log.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::viewer {

inline constexpr std::uint64_t kNoLine = ~std::uint64_t{0};

struct TapeEntry {
  std::filesystem::path path;
  std::string display;
  bool rts = false;  // from the installation's tape folder
};

// Input for one frame of the chart in place of the mouse's, for tests and the test hook.
struct PaperInput {
  bool hovered = false;
  float mouse_from_left = 0;  // pixels from the plot's left
  float wheel = 0;
  float drag_dx = 0;  // a drag past 2 pixels, this frame's movement
  bool double_click = false;
};

// What the chart's last frame drew, for tests and the test hook.
struct PaperStats {
  float font_size = 0;
  float plot_width = 0;
  double scale = 0, offset = 0, span = 0;
  int vmax = 0;
  std::uint64_t first = kNoLine, last = kNoLine;
  // Points each series drew: time of day, equalising reservoir, independent cylinder, brake
  // cylinder, brake pipe, limit, speed, overspeed.
  std::array<std::uint64_t, 8> points{};
};

class TapeWindow {
 public:
  using Run = std::pair<std::uint64_t, std::uint64_t>;  // first line, line count

  // Per frame, also while closed: tracks the rolling tape and the root, then reads and draws.
  void draw(const std::filesystem::path& rolling_path, const std::filesystem::path& root_path);
  void open_tape(const std::filesystem::path& path);
  void draw_paper();
  std::optional<std::uint64_t> line_at(double x) const;
  double line_position(std::uint64_t line) const;
  double line_position_path(std::uint64_t line) const;  // path_at, 0 outside
  void draw_line_info(std::uint64_t line) const;
  double scale() const { return by_time ? time_scale : path_scale; }
  std::size_t line_count() const { return reader ? reader->records().size() : 0; }
  // The simulator's own tape folder: `own_folder` when set, else the settings folder's.
  std::filesystem::path own_tapes() const;

  bool open = false;
  bool listed = false;
  std::vector<TapeEntry> tapes;
  std::filesystem::path rolling;
  std::filesystem::path root;
  std::optional<simulation::TrainLogReader> reader;
  bool tape_open = false;
  std::vector<double> path_at;
  double total_path = 0;
  std::uint64_t duration = 0;
  float top_speed = 0;
  std::vector<Run> stops;
  std::vector<Run> overspeeds;
  float max_excess = 0;
  std::uint64_t lines_seen = kNoLine;
  double last_read = -1e9;
  bool by_time = false;
  double path_scale = 0.25;
  double time_scale = 1.0;
  double offset = 0;
  bool follow = true;
  bool refit = false;
  std::uint64_t hovered = kNoLine;

  std::filesystem::path own_folder;    // empty: the settings folder's RTS_TAPES
  std::optional<PaperInput> injected;  // used by the next chart frame, then cleared
  PaperStats stats;

 private:
  std::vector<float> xs_;     // the chart's screen x of the visible lines, kept between frames
  std::vector<int> columns_;  // their pixel columns
  std::vector<float> ys_;     // one series' values of the visible lines
  // The fields the chart reads of the visible lines, one array each.
  struct VisibleValues {
    std::vector<std::int32_t> time, signal_code;
    std::vector<float> kilometre, speed, limit, brake_pipe, brake_cylinder, independent_cylinder,
        equalising_reservoir;
    void resize(std::size_t n) {
      for (auto* a : {&time, &signal_code}) a->resize(n);
      for (auto* a : {&kilometre, &speed, &limit, &brake_pipe, &brake_cylinder, &independent_cylinder,
                      &equalising_reservoir})
        a->resize(n);
    }
  } visible_;
};

// Rebuilds the list from the simulator's folder and the root's.
void list_tapes(TapeWindow& window, const std::filesystem::path& root);
// Reads what the open tape gained; recomputes the summary when the line count changed.
void read_tape(TapeWindow& window);
// An entry's name in the list: " (RTS)" for the installation's, " (rolling)" for the tape being
// recorded.
std::string tape_label(const TapeWindow& window, const TapeEntry& entry);
// One untranslated line on the open tape for the scene's report.
std::string tape_summary(const TapeWindow& window);

}  // namespace tarvelo::viewer
