// The three text lines on one line of the tape, and the x value and lookup of lines.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/viewer/panels/tape/tape_texts.h"
#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {

// Line numbers count from 0 here and from 1 in the text. A number past the records, such as
// kNoLine, draws nothing.
void TapeWindow::draw_line_info(std::uint64_t i) const {
  if (!reader || i >= reader->records().size()) return;
  const simulation::TrainLogRecord& r = reader->records()[i];
  // The computer's clock as seconds of the day, the form clock_text takes: 1:02:03 gives 3723.
  const double computer = r.clock_hour * 3600.0 + r.clock_minute * 60.0 + r.clock_second;
  std::string first =
      trf("%s (computer %s)", clock_text(r.time, true).c_str(), clock_text(computer, true).c_str());
  first += ", " + trf("path %.3f km", line_position_path(i) / 1000);
  // A negative kilometre means there is none to show, so the part is left out.
  if (r.kilometre >= 0) first += ", " + trf("kilometre %.3f", double(r.kilometre));
  first += ", " + trf("line %zu of %zu", static_cast<std::size_t>(i + 1), reader->records().size());

  std::string second = trf("speed %.1f km/h", core::kmh_of(std::fabs(double(r.speed)))) + ", ";
  second +=
      r.limit >= 99.9f ? std::string(tr("no limit")) : trf("limit %.0f km/h", core::kmh_of(double(r.limit)));
  second +=
      ", " + trf("signal %s, %.0f m to it", cab_signal_letters(r.signal_code), double(r.signal_distance));
  second += ", " + trf("throttle %u", static_cast<unsigned>(r.throttle));
  second += ", " + trf("sand %.2f", double(r.sand));
  second += ", ";
  // Bits 0 and 1 stand for the two pantographs; a value of 3 means both are up.
  const bool one = r.pantographs & 1, two = r.pantographs & 2;
  second += tr(one && two ? "pantographs 1 and 2 up"
               : one      ? "pantograph 1 up"
               : two      ? "pantograph 2 up"
                          : "pantographs down");

  std::string third =
      trf("BP %.2f, BC %.2f, independent %.2f, ER %.2f kgf/cm2", double(r.brake_pipe),
          double(r.brake_cylinder), double(r.independent_cylinder), double(r.equalising_reservoir));
  third += ", ";
  third += tr(r.ep_brake ? "EP brake on" : "EP brake off");
  third += ", " + trf("consumption %.2f", double(r.consumption));
  third += ", " + trf("%.0f t, %u cars, %u locomotives, %.1f m", r.mass / 1000, static_cast<unsigned>(r.cars),
                      static_cast<unsigned>(r.locomotives), r.length);
  ImGui::TextUnformatted(first.c_str());
  ImGui::TextUnformatted(second.c_str());
  ImGui::TextUnformatted(third.c_str());
}

// Lines without a path value count as 0, so callers need no range check.
double TapeWindow::line_position_path(std::uint64_t line) const {
  return line < path_at.size() ? path_at[line] : 0.0;
}

// The x value is the line number itself by time, and the path by distance; line_at is the way
// back.
double TapeWindow::line_position(std::uint64_t line) const {
  return by_time ? static_cast<double>(line) : line_position_path(line);
}

// Finds the line nearest to x, held to the first and last line. Only a closed or empty tape or a
// NaN gives nullopt.
std::optional<std::uint64_t> TapeWindow::line_at(double x) const {
  const std::size_t n = line_count();
  if (!tape_open || n == 0 || std::isnan(x)) return std::nullopt;
  if (by_time) {
    const double r = std::round(x);
    // Both ends are settled before the cast, since a negative or huge double does not fit an
    // unsigned integer.
    if (!(r > 0)) return 0;
    return r >= double(n - 1) ? n - 1 : static_cast<std::uint64_t>(r);
  }
  const std::size_t m = std::min(n, path_at.size());
  if (m == 0) return 0;
  // The binary search needs path_at in ascending order. Among equal paths it finds the first line.
  const auto it = std::lower_bound(path_at.begin(), path_at.begin() + m, x);
  if (it == path_at.begin() + m) return m - 1;
  const std::size_t i = static_cast<std::size_t>(it - path_at.begin());
  // Picks the nearer neighbour: with paths 0, 10 and 20, x = 14 finds 20 first, then steps back to
  // 10. A tie, such as 15, stays with the later line.
  if (i > 0 && std::fabs(x - path_at[i - 1]) < std::fabs(path_at[i] - x)) return i - 1;
  return i;
}

}  // namespace tarvelo::viewer
