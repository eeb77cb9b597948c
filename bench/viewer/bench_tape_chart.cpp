// The tape chart: one headless frame of draw_paper over a tape of 100,000 lines with the whole
// tape in a plot 1200 pixels wide, against the same lines' eight series reduced to the first,
// lowest, highest and last point of each pixel column in one plain loop and added as polylines
// (plain_series). Aim: the chart within 1.5 times the loop.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"

namespace {

using namespace tarvelo;
namespace fs = std::filesystem;

constexpr int kLines = 100000;
constexpr float kPlot = 1200;

// One tape on disk, a window that has opened it and a headless ImGui context to draw in. Each
// benchmark makes its own Chart from the same formulas, so both work on equal data.
struct Chart {
  Chart() {
    context = viewer::create_headless_imgui(1600, 900);
    // The process id in the name keeps two runs at the same time from writing to one file.
    file =
        fs::temp_directory_path() / ("bench_tape_chart_" + std::to_string(::getpid()) + "_trainlog_rts.txt");
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      simulation::TrainLogRecord r;
      // The speed stays between 3 and 27 while the limit below steps through 22, 25 and 28, so the
      // tape has stretches both under and over the limit.
      r.speed =
          15 + 10 * std::sin(static_cast<float>(i) * 0.013f) + 2 * std::sin(static_cast<float>(i) * 0.7f);
      r.limit = static_cast<float>(22 + (i / 700 % 3) * 3);
      r.time = 36000 + i;
      r.signal_code = i / 900 % 9;
      // Pipe and cylinder follow the same sine: at 0.5 the pipe stands at 4.5 and the cylinder at
      // 1.
      r.brake_pipe = 5 - std::fabs(std::sin(static_cast<float>(i) * 0.002f));
      r.brake_cylinder = std::fabs(std::sin(static_cast<float>(i) * 0.002f)) * 2;
      // Applied for the first 300 lines of each 5000.
      r.independent_cylinder = i % 5000 < 300 ? 1.5f : 0;
      r.equalising_reservoir = 5.1f;
      r.kilometre = static_cast<float>(i) * 0.015f;
      out << simulation::format_tape_line(r);
    }
    // Closing flushes the last buffered lines; open_tape reads the file next and would otherwise
    // miss them.
    out.close();
    window.open_tape(file);
    // The font's size is known once a frame has begun.
    width = 1300;
    // frame has already set the window's size when this body runs, so the new width counts from
    // the next frame on. It adds to the plot the margin of 3.6 font sizes and the padding: with a
    // 13 pixel font and 8 pixels of padding, 1268.8.
    frame([&] { width = kPlot + 6 + 3.6f * ImGui::GetFontSize() + 2 * ImGui::GetStyle().WindowPadding.x; });
    window.refit = true;
  }
  ~Chart() {
    ImGui::DestroyContext(context);
    std::error_code ec;
    fs::remove(file, ec);
  }
  // Runs body inside one whole ImGui frame. NewFrame and Render must stay paired, and body may use
  // the window's cursor and draw list only between Begin and End.
  template <class Body>
  void frame(Body body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 700));
    ImGui::Begin("tape", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
    body();
    ImGui::End();
    ImGui::Render();
  }

  ImGuiContext* context = nullptr;
  fs::path file;
  viewer::TapeWindow window;
  float width = 0;
};

void draw_paper(benchmark::State& state) {
  Chart chart;
  for (auto _ : state) chart.frame([&] { chart.window.draw_paper(); });
  // The stats are those of the last frame drawn, summed here over the series.
  std::uint64_t points = 0;
  for (const auto p : chart.window.stats.points) points += p;
  state.counters["plot"] = chart.window.stats.plot_width;
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(draw_paper)->Unit(benchmark::kMicrosecond);

// Per pixel column: first, lowest, highest and last, then a polyline in one plain loop.
void plain_series(benchmark::State& state) {
  Chart chart;
  chart.frame([&] { chart.window.draw_paper(); });  // fits the view
  // The offset, scale and font size of the fitted view are kept, so the plain loop places its
  // points where the chart would along x.
  const viewer::PaperStats view = chart.window.stats;
  const auto& records = chart.window.reader->records();
  const auto& path_at = chart.window.path_at;
  std::vector<ImVec2> points;
  using Field = float (*)(const simulation::TrainLogRecord&);
  // The lambdas capture nothing and so convert to plain function pointers. The first series is a
  // sawtooth that falls to zero every 600: time 36650 gives 50.
  const Field series[8] = {[](const simulation::TrainLogRecord& r) { return float(r.time % 600); },
                           [](const simulation::TrainLogRecord& r) { return r.equalising_reservoir; },
                           [](const simulation::TrainLogRecord& r) { return r.independent_cylinder; },
                           [](const simulation::TrainLogRecord& r) { return r.brake_cylinder; },
                           [](const simulation::TrainLogRecord& r) { return r.brake_pipe; },
                           [](const simulation::TrainLogRecord& r) { return r.limit * 3.6f; },
                           [](const simulation::TrainLogRecord& r) { return std::fabs(r.speed) * 3.6f; },
                           [](const simulation::TrainLogRecord& r) {
                             // Zero unless the speed passes the limit by more than 0.5 after
                             // scaling: against a limit of 22 a speed of 25 gives 90 > 79.7 and is
                             // kept, while 22.1 gives 79.56 and is not.
                             return r.speed * 3.6f > r.limit * 3.6f + 0.5f ? r.speed : 0.0f;
                           }};
  for (auto _ : state) {
    chart.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const float left = ImGui::GetCursorScreenPos().x + 3.6f * view.font_size;
      for (const Field f : series) {
        points.clear();
        // A value no column on the plot reaches, marking that no column is open yet, so the first
        // record does not flush an empty one.
        int column = -1 << 30;
        float x = 0, first = 0, low = 0, high = 0, last = 0;
        // All four points take the x of the column's first record, which draws the column as one
        // upright stroke joined to its neighbours.
        const auto flush = [&] {
          points.emplace_back(x, first);
          points.emplace_back(x, low);
          points.emplace_back(x, high);
          points.emplace_back(x, last);
        };
        for (std::size_t i = 0; i < records.size(); ++i) {
          const float sx = static_cast<float>(left + (path_at[i] - view.offset) * view.scale);
          // Screen y grows downwards, so a larger value gives a smaller y, and low holds the
          // column's largest value.
          const float y = 400 - f(records[i]);
          // floor and not a bare cast, which would put both -0.5 and 0.5 in column 0.
          const int c = static_cast<int>(std::floor(sx));
          if (c != column) {
            if (column != (-1 << 30)) flush();
            column = c;
            x = sx;
            first = low = high = last = y;
          } else {
            low = std::min(low, y);
            high = std::max(high, y);
            last = y;
          }
        }
        // A column is flushed when the next one begins, so the last has to be flushed here.
        flush();
        // Pieces of up to 1000 points step by 999, so each starts on the point where the one
        // before ended and the line has no gap. The test on at + 1 leaves out a final piece of a
        // single point.
        for (std::size_t at = 0; at + 1 < points.size(); at += 999) {
          const int n = static_cast<int>(std::min<std::size_t>(1000, points.size() - at));
          list->AddPolyline(points.data() + at, n, IM_COL32(40, 40, 40, 255), ImDrawFlags_None, 1.5f);
        }
      }
    });
  }
}
BENCHMARK(plain_series)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
