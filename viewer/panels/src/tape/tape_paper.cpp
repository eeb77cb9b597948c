// The tape as a speed recorder's paper strip: bands for speed, time of day, cab signal and
// pressures, the view's zoom, scroll, follow and fit, and the line under the cursor. Only the
// visible lines are walked, and each series keeps at most four points per pixel column.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/viewer/panels/tape/polyline_reducer.h"
#include "tarvelo/viewer/panels/tape/tape_texts.h"
#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tarvelo::viewer {

namespace {

constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
constexpr ImU32 kText = rgb(95, 70, 60);
constexpr ImU32 kMinor = rgb(228, 210, 200);
constexpr ImU32 kMajor = rgb(206, 165, 152);

// Scales are pixels per line by time and pixels per metre by path. A non-finite scale is replaced
// first, because std::clamp would let NaN through.
double clamp_scale(double scale, bool by_time) {
  if (!std::isfinite(scale)) scale = by_time ? 1.0 : 0.25;
  return by_time ? std::clamp(scale, 0.001, 60.0) : std::clamp(scale, 0.0001, 50.0);
}

float text_width(const char* text) { return ImGui::CalcTextSize(text).x; }

struct SignalColours {
  ImU32 upper, lower;
  bool middle_line;
};

// Gives the colours of the band's upper and lower halves. Codes 3 and 4 share yellow and differ by
// the middle line; codes outside 0 to 8 get grey.
SignalColours signal_colours(std::int64_t kind) {
  const ImU32 yellow = rgb(236, 190, 30), red = rgb(212, 40, 40);
  switch (kind) {
    case 0:
      return {rgb(222, 206, 200), rgb(222, 206, 200), false};
    case 1:
      return {red, yellow, false};
    case 2:
      return {rgb(252, 252, 252), rgb(252, 252, 252), false};
    case 3:
    case 5:
      return {yellow, yellow, false};
    case 4:
      return {yellow, yellow, true};
    case 6:
    case 7:
      return {rgb(40, 160, 70), rgb(40, 160, 70), false};
    case 8:
      return {red, red, false};
    default:
      return {rgb(190, 190, 190), rgb(190, 190, 190), false};
  }
}

// Texts of content and tapes are drawn as they are, never as formats.
void text_at(ImDrawList* list, float x, float y, const std::string& text) {
  list->AddText(ImVec2(x, y), kText, text.c_str());
}

// Stands in ys_ for a value with no place on its band, such as a non-finite pressure or a limit
// above the scale.
float nan() { return std::numeric_limits<float>::quiet_NaN(); }

}  // namespace

// Draws one frame in a fixed order: input first changes zoom and offset, then the grid is laid,
// the visible lines are gathered into compact arrays, and the bands and series are drawn from
// those. The line under the cursor comes last, so its mark lies on top. The view's state (scales,
// offset, follow, refit) lives in the window and carries over to the next frame, while stats and
// hovered are set anew.
void TapeWindow::draw_paper() {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float fs = ImGui::GetFontSize();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float W = std::max(200.0f, avail.x);
  // Leaves room below the paper for the three lines of text that draw_line_info writes.
  const float H =
      std::max(260.0f, avail.y - (3 * ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y));
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  // The button makes the whole paper one item that can be hovered and dragged. It moves the layout
  // cursor on, so the corner has to be read before it.
  ImGui::InvisibleButton("##tape_paper", ImVec2(W, H));
  const bool is_hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();

  PaperInput in;
  // Must be read before the injected input is reset, as the mouse position below depends on it.
  const bool live = !injected;
  if (injected) {
    in = *injected;
    // An injected input serves one frame; after that the real mouse counts again.
    injected.reset();
  } else {
    const ImGuiIO& io = ImGui::GetIO();
    in.hovered = is_hovered;
    in.wheel = is_hovered ? io.MouseWheel : 0.0f;
    in.double_click = is_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    // The drag goes on while the button is held, even when the mouse leaves the paper.
    in.drag_dx = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f) ? io.MouseDelta.x : 0.0f;
  }

  const float x0 = corner.x, y0 = corner.y;
  const float left = x0 + 3.6f * fs, right = x0 + W - 6;
  const float plot_width = std::max(50.0f, right - left);
  if (live) in.mouse_from_left = ImGui::GetIO().MousePos.x - left;
  const float top = y0 + 4;
  // What the bands share: the height less the margins, two rows of text for the axis and posts,
  // and 18 pixels for the gaps of 6, 4 and 8 between bands. With a band of 400 and a small font,
  // speed gets 200, time 44, signal 28 and pressure the remaining 128.
  const float band = H - 8 - (2 * fs + 10) - 18;
  const float speed_bottom = top + 0.5f * band;
  const float time_top = speed_bottom + 6, time_bottom = time_top + 0.11f * band;
  const float signal_top = time_bottom + 4, signal_bottom = signal_top + std::max(fs + 4, 0.07f * band);
  const float pressure_top = signal_bottom + 8;
  const float pressure_bottom = std::max(y0 + H - 4 - (2 * fs + 10), pressure_top + 30);

  const std::size_t n = line_count();
  // Both sides lvalues: a temporary on one side would copy every record each frame.
  static const std::vector<simulation::TrainLogRecord> no_records;
  const std::vector<simulation::TrainLogRecord>& records = reader ? reader->records() : no_records;
  const double u = n > 0 ? line_position(n - 1) : 0.0;
  // Time and path keep separate scales, so switching between them does not lose either zoom.
  double& scale_ref = by_time ? time_scale : path_scale;
  scale_ref = clamp_scale(scale_ref, by_time);
  // The request waits until the tape has lines. With a plot 800 pixels wide and the last line at
  // 1000, the scale becomes 0.784, which leaves 2 % of the width free on the right.
  if (refit && n > 0) {
    refit = false;
    scale_ref = clamp_scale(0.98 * plot_width / std::max(1.0, u), by_time);
    offset = 0;
  }
  if (in.hovered && in.wheel != 0) {
    const double old_scale = scale_ref;
    scale_ref = clamp_scale(old_scale * std::pow(1.25, double(in.wheel)), by_time);
    // Keeps the value under the mouse in place while zooming. With the mouse 100 pixels from the
    // left and the scale going from 1 to 1.25, the offset grows by 100 - 80 = 20.
    offset += in.mouse_from_left / old_scale - in.mouse_from_left / scale_ref;
  }
  if (in.drag_dx != 0) {
    // Pulling the paper to the right shows earlier lines, so the offset falls. Following has to
    // stop, or it would overwrite the offset below.
    offset -= in.drag_dx / scale_ref;
    follow = false;
  }
  // The refit check has already passed, so the fit takes effect in the next frame.
  if (in.double_click) {
    follow = false;
    refit = true;
  }
  const double scale = scale_ref;
  const double span = plot_width / scale;
  // Holds the newest line at 92 % of the width: with u = 1000 and a span of 500 the offset is 540.
  if (follow) offset = std::max(0.0, u - 0.92 * span);
  if (!std::isfinite(offset)) offset = 0;
  // Keeps some tape in view. With u = 1000 and a span of 500, the offset stays between -250 and
  // 950: at least the last tenth of a span remains on the left, and at most half a span is empty
  // before the start.
  offset = std::min(offset, std::max(0.0, u - 0.1 * span));
  offset = std::max(offset, -0.5 * span);

  const auto sx = [&](double v) { return static_cast<float>(left + (v - offset) * scale); };
  // A top speed above 145 km/h switches to the 220 scale, so the trace keeps some room below the
  // 150 line.
  const int vmax = core::kmh_of(double(top_speed)) > 145 ? 220 : 150;
  // Cleared each frame, so a series that is not drawn reports 0 points and the overspeed sum below
  // starts at 0.
  stats = {};
  stats.font_size = fs;
  stats.plot_width = plot_width;
  stats.scale = scale;
  stats.offset = offset;
  stats.span = span;
  stats.vmax = vmax;

  list->PushClipRect(ImVec2(x0, y0), ImVec2(x0 + W, y0 + H), true);
  list->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + W, y0 + H), rgb(246, 240, 224));
  const auto speed_y = [&](double kmh) {
    return static_cast<float>(speed_bottom - kmh / vmax * (speed_bottom - top));
  };
  const auto pressure_y = [&](double p) {
    return static_cast<float>(pressure_bottom - p / 7 * (pressure_bottom - pressure_top));
  };
  char number[32];
  for (int v = 0; v <= vmax; v += 10) {
    const float y = speed_y(v);
    list->AddLine(ImVec2(left, y), ImVec2(right, y), v % 50 == 0 ? kMajor : kMinor);
    // Numbers need a band taller than four rows of text. Lines come every 10 km/h, numbers every
    // 20, or every 40 on the larger scale.
    if (speed_bottom - top > 4 * fs && v % (vmax == 220 ? 40 : 20) == 0) {
      std::snprintf(number, sizeof number, "%d", v);
      text_at(list, x0 + 3, y - fs / 2, number);
    }
  }
  const float pressure_height = pressure_bottom - pressure_top;
  for (int p = 0; p <= 7; ++p) {
    const float y = pressure_y(p);
    list->AddLine(ImVec2(left, y), ImVec2(right, y), p == 0 || p == 5 ? kMajor : kMinor);
    // Odd values need twice the height that even ones do, so the numbers thin out before they
    // collide.
    if ((p % 2 == 0 && pressure_height > 3.5f * fs) || (p % 2 == 1 && pressure_height > 7 * fs)) {
      std::snprintf(number, sizeof number, "%d", p);
      text_at(list, x0 + 3, y - fs / 2, number);
    }
  }
  list->AddRect(ImVec2(left, time_top), ImVec2(right, time_bottom), kMajor);
  list->AddRect(ImVec2(left, signal_top), ImVec2(right, signal_bottom), kMajor);
  text_at(list, left + 4, top + 1, tr("km/h"));
  text_at(list, x0 + 3, time_top + 1, tr("time"));
  text_at(list, x0 + 3, (signal_top + signal_bottom) / 2 - fs / 2, tr("cab signal"));
  text_at(list, left + 4, pressure_top + 1, tr("kgf/cm2"));

  // Both ways out of the function must call this, as it pops the clip rectangle pushed above.
  const auto end_paper = [&] {
    list->AddLine(ImVec2(left, top), ImVec2(left, pressure_bottom), kMajor);
    list->PopClipRect();
  };
  if (n == 0) {
    text_at(list, left + 8, (top + speed_bottom) / 2, tr("no lines yet"));
    hovered = kNoLine;
    end_paper();
    return;
  }

  // Visible lines.
  std::uint64_t first = line_at(offset).value_or(0);
  // One line more on each side lets the traces run on to the edges of the plot.
  first = first > 0 ? first - 1 : 0;
  std::uint64_t last = std::min<std::uint64_t>(n - 1, line_at(offset + span).value_or(n - 1) + 1);
  // By path, several lines can share one position while the train stands, and line_at finds just
  // one of them. The range is therefore widened to all lines within a pixel of the view.
  if (!by_time) {
    while (first > 0 && line_position(first - 1) >= offset - 1 / scale) --first;
    while (last + 1 < n && line_position(last + 1) <= offset + span + 1 / scale) ++last;
  }
  stats.first = first;
  stats.last = last;
  // One walk over the records gathers what the bands and series read (from the line before the
  // first on), so that each of them then reads a compact array instead of every record again.
  const std::uint64_t g0 = first > 0 ? first - 1 : 0;
  // Two index bases are in use: these arrays start at g0, so line i is at i - g0, while xs_,
  // columns_ and ys_ start at first. Mixing them shifts a trace by one line.
  VisibleValues& v = visible_;
  v.resize(last - g0 + 1);
  for (std::uint64_t i = g0; i <= last; ++i) {
    const simulation::TrainLogRecord& r = records[i];
    const std::size_t k = i - g0;
    v.time[k] = r.time;
    v.signal_code[k] = r.signal_code;
    v.kilometre[k] = r.kilometre;
    v.speed[k] = r.speed;
    v.limit[k] = r.limit;
    v.brake_pipe[k] = r.brake_pipe;
    v.brake_cylinder[k] = r.brake_cylinder;
    v.independent_cylinder[k] = r.independent_cylinder;
    v.equalising_reservoir[k] = r.equalising_reservoir;
  }
  // Screen x of each visible line, computed once for every band and series.
  const std::size_t visible = last - first + 1;
  xs_.resize(visible);
  columns_.resize(visible);
  ys_.resize(visible);
  for (std::uint64_t i = first; i <= last; ++i) {
    xs_[i - first] = sx(line_position(i));
    columns_[i - first] = PolylineReducer::column_of(xs_[i - first]);
  }
  // Each series gathers its values of the visible lines into ys_ first, then reduces them at once.
  const auto reduce = [&](PolylineReducer& series, std::uint64_t a, std::uint64_t b) {
    // The range is half open, [a, b), and an empty one adds nothing. Both ends must lie within the
    // visible lines.
    if (a < b)
      series.add_all(xs_.data() + (a - first), columns_.data() + (a - first), ys_.data() + (a - first),
                     b - a);
  };
  // Also takes lines outside the visible range, which signal runs and stops can reach.
  const auto lx = [&](std::uint64_t i) {
    return i >= first && i <= last ? xs_[i - first] : sx(line_position(i));
  };

  // x axis.
  if (by_time) {
    static constexpr int steps[] = {10, 30, 60, 120, 300, 600, 1200, 1800, 3600, 7200, 14400, 28800};
    int step = 28800;
    // Takes the smallest step whose marks are at least six font sizes apart. With a font of 13 and
    // a scale of 1 that is 78 pixels, so 60 is too narrow and 120 is chosen.
    for (const int s : steps)
      if (s * scale >= 6 * fs) {
        step = s;
        break;
      }
    for (std::uint64_t i = first; i <= last; ++i) {
      const std::int64_t clock = v.time[i - g0];
      if (((clock % step) + step) % step != 0) continue;
      // Of several lines with the same clock only the first gets a mark. For i > 0 the line before
      // is always in the arrays, as g0 lies one before first.
      if (i > 0 && v.time[i - 1 - g0] == clock) continue;
      const float x = lx(i);
      list->AddLine(ImVec2(x, top), ImVec2(x, pressure_bottom + 3), kMinor);
      text_at(list, x + 2, pressure_bottom + 4, clock_text(double(clock), step < 60));
    }
  } else {
    static constexpr double steps[] = {10,   20,    50,    100,   200,    500,    1000,  2000,
                                       5000, 10000, 20000, 50000, 100000, 200000, 500000};
    double step = 500000;
    for (const double s : steps)
      if (s * scale >= 6 * fs) {
        step = s;
        break;
      }
    // Starts at the first multiple of the step in view, never below 0: an offset of 230 with a
    // step of 100 starts at 300.
    for (double m = std::max(0.0, std::ceil(offset / step) * step); m <= offset + span; m += step) {
      const float x = sx(m);
      list->AddLine(ImVec2(x, top), ImVec2(x, pressure_bottom + 3), kMinor);
      if (step < 1000)
        std::snprintf(number, sizeof number, "%.0f m", m);
      else if (std::fmod(step, 1000) == 0)
        std::snprintf(number, sizeof number, "%.0f km", m / 1000);
      else
        std::snprintf(number, sizeof number, "%.1f km", m / 1000);
      text_at(list, x + 2, pressure_bottom + 4, number);
    }
  }

  // Kilometre posts.
  float post_end = -std::numeric_limits<float>::infinity();
  for (std::uint64_t i = std::max<std::uint64_t>(first, 1); i <= last; ++i) {
    const float a = v.kilometre[i - 1 - g0], b = v.kilometre[i - g0];
    // A post stands where the whole kilometre changes. Written this way, the test also skips NaN
    // and negative kilometres.
    if (!(a >= 0 && b >= 0) || std::floor(a) == std::floor(b)) continue;
    const float x = lx(i);
    list->AddLine(ImVec2(x, pressure_bottom + fs + 7), ImVec2(x, pressure_bottom + 2 * fs + 7), kText, 1.5f);
    // The mark is drawn in any case, its text only when clear of the one before. The larger value
    // names the post passed: 12.98 to 13.01 and 13.01 to 12.98 both give 13. The cap at 1e9 keeps
    // the cast to int in range.
    if (x + 3 >= post_end) {
      std::snprintf(number, sizeof number, "%d km",
                    static_cast<int>(std::floor(std::min(std::max(a, b), 1e9f))));
      text_at(list, x + 3, pressure_bottom + fs + 7, number);
      post_end = x + 3 + text_width(number) + 8;
    }
  }

  // Cab signal band.
  float letters_end = -std::numeric_limits<float>::infinity();
  const float band_middle = (signal_top + signal_bottom) / 2;
  // Draws one block for each run of equal codes, i to j, instead of one per line.
  for (std::uint64_t i = first; i <= last;) {
    std::uint64_t j = i;
    while (j + 1 <= last && v.signal_code[j + 1 - g0] == v.signal_code[i - g0]) ++j;
    const float start = lx(i);
    // A run ends where the next line starts. The newest line has no next one, so its end is made
    // up: one line's width by time, or as much path as its speed value.
    float end = 0;
    if (j + 1 < n)
      end = lx(j + 1);
    else
      end = lx(j) + static_cast<float>((by_time ? 1.0 : std::fabs(double(v.speed[j - g0]))) * scale);
    // A very short run still gets one pixel and stays visible.
    end = std::max(end, start + 1);
    const SignalColours c = signal_colours(v.signal_code[i - g0]);
    list->AddRectFilled(ImVec2(start, signal_top + 1), ImVec2(end, band_middle), c.upper);
    list->AddRectFilled(ImVec2(start, band_middle), ImVec2(end, signal_bottom - 1), c.lower);
    if (c.middle_line) list->AddLine(ImVec2(start, band_middle), ImVec2(end, band_middle), kText);
    const char* letters = cab_signal_letters(v.signal_code[i - g0]);
    const float w = text_width(letters);
    // A run that began left of the plot has its letters held at the plot's edge.
    const float at = std::max(start, left) + 3;
    if (end - start >= w + 6 && at >= letters_end) {
      list->AddText(ImVec2(at, band_middle - fs / 2), kText, letters);
      letters_end = at + w + 4;
    }
    i = j + 1;
  }

  // Series.
  {
    const float time_height = time_bottom - time_top;
    PolylineReducer track(list, rgb(45, 45, 45), 1.2f);
    const double time_scale_y = (time_height - 4) / 600;
    for (std::uint64_t i = first; i <= last; ++i) {
      // The trace climbs through the band once in 600 seconds and drops back. A clock of 36660
      // leaves 60, a tenth of the way up. Adding 600 keeps a negative clock in range.
      const std::int64_t within = ((std::int64_t(v.time[i - g0]) % 600) + 600) % 600;
      ys_[i - first] = static_cast<float>(time_bottom - 2 - double(within) * time_scale_y);
    }
    reduce(track, first, last + 1);
    float label_end = -std::numeric_limits<float>::infinity();
    for (std::uint64_t i = first + 1; i <= last; ++i) {
      const std::int64_t clock = ((std::int64_t(v.time[i - g0]) % 86400) + 86400) % 86400;
      const std::int64_t before = ((std::int64_t(v.time[i - 1 - g0]) % 86400) + 86400) % 86400;
      const float x = lx(i);
      // Labels the line where the ten-minute slot changes, with the start of the new slot: from
      // 599 to 601 the label is for 600.
      if (before / 600 != clock / 600 && x + 2 >= label_end) {
        const std::string label = clock_text(double(clock - clock % 600));
        text_at(list, x + 2, time_bottom - fs - 1, label);
        label_end = x + 2 + text_width(label.c_str()) + 6;
      }
    }
    track.finish();
    stats.points[0] = track.drawn_points();
  }
  // These two series are left out when no visible line has a value to show, so they do not lie as
  // flat lines on the zero mark.
  bool any_er = false, any_independent = false;
  for (std::uint64_t i = first; i <= last; ++i) {
    any_er = any_er || v.equalising_reservoir[i - g0] > 0;
    any_independent = any_independent || v.independent_cylinder[i - g0] > 0.02f;
  }
  const auto pressure = [&](float p) {
    return std::isfinite(p) ? pressure_y(std::clamp(double(p), 0.0, 7.0)) : nan();
  };
  // Fills the shared ys_ and must reduce it before the next series overwrites it. Later calls draw
  // over earlier ones, so the brake pipe lies on top.
  const auto pressure_series = [&](int slot, ImU32 colour, float thickness, const std::vector<float>& field) {
    PolylineReducer series(list, colour, thickness);
    for (std::uint64_t i = first; i <= last; ++i) ys_[i - first] = pressure(field[i - g0]);
    reduce(series, first, last + 1);
    series.finish();
    stats.points[slot] = series.drawn_points();
  };
  if (any_er) pressure_series(1, rgb(115, 115, 115), 1.0f, v.equalising_reservoir);
  if (any_independent) pressure_series(2, rgb(227, 140, 38), 1.5f, v.independent_cylinder);
  pressure_series(3, rgb(170, 74, 20), 1.5f, v.brake_cylinder);
  pressure_series(4, rgb(26, 84, 176), 1.5f, v.brake_pipe);
  {
    const auto limit_y = [&](float limit) {
      const double kmh = core::kmh_of(double(limit));
      return std::isfinite(kmh) && kmh <= vmax ? speed_y(kmh) : nan();
    };
    PolylineReducer limit(list, rgb(205, 36, 36), 1.3f);
    for (std::uint64_t i = first; i <= last; ++i) ys_[i - first] = limit_y(v.limit[i - g0]);
    // A change of limit steps: the old limit at the new line's x, then the run from there.
    std::uint64_t run = first;
    for (std::uint64_t i = first + 1; i <= last; ++i) {
      if (v.limit[i - g0] == v.limit[i - 1 - g0]) continue;
      reduce(limit, run, i);
      limit.add(lx(i), ys_[i - 1 - first]);
      run = i;
    }
    // The loop closes a run only at a change, so the last one is still open here.
    reduce(limit, run, last + 1);
    limit.finish();
    stats.points[5] = limit.drawn_points();
  }
  // Speeds above the scale are held at its top edge, unlike limits, which drop out there.
  const auto speed_at = [&](std::uint64_t i) {
    const double kmh = core::kmh_of(std::fabs(double(v.speed[i - g0])));
    return std::isfinite(kmh) ? speed_y(std::clamp(kmh, 0.0, double(vmax))) : nan();
  };
  {
    PolylineReducer speed(list, rgb(56, 36, 130), 1.6f);
    // This has to be the last filling of ys_, because the overspeed runs below are drawn again
    // from it.
    for (std::uint64_t i = first; i <= last; ++i) ys_[i - first] = speed_at(i);
    reduce(speed, first, last + 1);
    speed.finish();
    stats.points[6] = speed.drawn_points();
  }
  for (const Run& run : overspeeds) {
    const std::uint64_t a = std::max(first, run.first), b = std::min(last, run.first + run.second - 1);
    if (run.second == 0 || a > b) continue;
    PolylineReducer over(list, rgb(242, 0, 0), 2.6f);
    reduce(over, a, b + 1);  // ys_ still holds the speeds
    over.finish();
    stats.points[7] += over.drawn_points();
  }

  // Stops.
  float stop_end = -std::numeric_limits<float>::infinity();
  for (const Run& stop : stops) {
    if (stop.second == 0) continue;
    const std::uint64_t end = stop.first + stop.second - 1;
    if (end < first || stop.first > last || stop.first >= n) continue;
    // By time a stop has a width and its mark goes in the middle. By path the train does not move,
    // so the first line's place will do.
    const float x = by_time ? (lx(stop.first) + lx(std::min<std::uint64_t>(end, n - 1))) / 2 : lx(stop.first);
    list->AddLine(ImVec2(x, speed_bottom), ImVec2(x, speed_bottom - 1.6f * fs), kText, 1.5f);
    if (x + 3 >= stop_end) {
      // The number of lines is taken as seconds: 75 lines read as standing 1:15.
      const std::string label = trf("standing %s", duration_text(stop.second).c_str());
      text_at(list, x + 3, speed_bottom - 1.4f * fs, label);
      stop_end = x + 3 + text_width(label.c_str()) + 8;
    }
  }

  // Cursor.
  hovered = kNoLine;
  if (in.hovered && in.mouse_from_left >= 0 && left + in.mouse_from_left <= right) {
    if (const auto line = line_at(offset + in.mouse_from_left / scale)) {
      // Kept after drawing, so that the text for this line can be shown outside the paper.
      hovered = *line;
      const float x = lx(*line);
      list->AddLine(ImVec2(x, top), ImVec2(x, pressure_bottom), IM_COL32(0, 0, 0, 120));
    }
  }
  end_paper();
}

}  // namespace tarvelo::viewer
