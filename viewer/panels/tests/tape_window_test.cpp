// The tape window over tapes written here: the list of both folders, reading a tape that grows or
// shrinks, its summary against figures computed here, the texts, the line lookup and line
// information, and the chart's view and series in a headless interface.

#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "headless_ui.h"
#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/panels/tape/polyline_reducer.h"
#include "tarvelo/viewer/panels/tape/tape_texts.h"
#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using simulation::TrainLogRecord;
using test_support::TempDir;

// Speed and limit are in metres a second, as the factor 3.6 in the expected summary shows. The
// time defaults to one fixed second, so a tape of such lines has a standing clock: durations and
// the time axis must come from the number of lines.
TrainLogRecord line(float speed, float limit = 30, int32_t time = 36000) {
  TrainLogRecord r;
  r.speed = speed;
  r.limit = limit;
  r.time = time;
  return r;
}

// Adds no separator between records, so format_tape_line has to end each line itself. Text put
// after the result starts on a line of its own.
std::string tape_text(const std::vector<TrainLogRecord>& records) {
  std::string text;
  for (const auto& r : records) text += simulation::format_tape_line(r);
  return text;
}

// Binary mode keeps the line ends byte for byte. The stream closes on return, so the bytes are in
// the file before the next read_tape looks at it.
void append(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TapeTexts, NamesLettersDurationsClocksAndPathTexts) {
  // The language is state shared by the whole process, so it is set before texts are compared.
  set_language(1);
  // The date keeps its dots, the time gets colons, two spaces part the stamp from the name, and
  // the ending is cut off.
  EXPECT_EQ(tape_display_name("2024.05.06_07_08_09_DemoLoco_trainlog_rts.txt"),
            "2024.05.06 07:08:09  DemoLoco");
  EXPECT_EQ(tape_display_name("_trainlog_rts.txt"), "_trainlog_rts.txt");  // nothing before the ending
  EXPECT_EQ(tape_display_name("x_trainlog_rts.txt"), "x");
  // A dash where the stamp has an underscore: the name does not count as stamped and comes back
  // unchanged.
  EXPECT_EQ(tape_display_name("2024.05.06-07_08_09_a"), "2024.05.06-07_08_09_a");
  EXPECT_EQ(tape_display_name("2024.05.06_07_08_09_"), "2024.05.06_07_08_09_");  // 20 bytes: as it is
  const struct {
    std::int64_t kind;
    const char* letters;
  } kinds[] = {{0, "R/-"}, {1, "RY"}, {2, "W"}, {3, "Y"}, {4, "YY"}, {5, "Y"},
               {6, "G"},   {7, "G"},  {8, "R"}, {9, "?"}, {-1, "?"}};
  // Codes outside 0 to 8, negative ones too, must give "?" and not reach past the known letters.
  for (const auto& k : kinds) EXPECT_STREQ(cab_signal_letters(k.kind), k.letters) << k.kind;
  EXPECT_EQ(duration_text(0), "0:00");
  EXPECT_EQ(duration_text(3599), "59:59");
  EXPECT_EQ(duration_text(3600), "1:00:00");
  // 90061 is 25 * 3600 + 61. A duration goes on past 24 hours, whereas the clock below wraps:
  // 90000 s is 01:00:00 and -1 s is the last second of the day before.
  EXPECT_EQ(duration_text(90061), "25:01:01");
  // 12 * 3600 + 34 * 60 + 56 is 45296; the fraction .7 is dropped, not rounded up to :57.
  EXPECT_EQ(clock_text(45296.7, true), "12:34:56");
  EXPECT_EQ(clock_text(90000, true), "01:00:00");
  EXPECT_EQ(clock_text(-1, true), "23:59:59");
  EXPECT_EQ(wide_to_utf8(fs::path("RTS_TAPES/\xd0\xbb\xd0\xbe\xd0\xba")),
            "RTS_TAPES/\xd0\xbb\xd0\xbe\xd0\xba");
  // Each bad byte gives one replacement character: one for FF, two for the overlong C0 AF, three
  // for the surrogate ED A0 80. The literals are split before "b" because b is a hex digit and
  // would be taken into the escape.
  EXPECT_EQ(wide_to_utf8(fs::path("a\xff"
                                  "b\xc0\xaf\xed\xa0\x80")),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD"
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(wide_to_utf8(fs::path()), "");
}

TEST(TapeList, NewestFirstTheSimulatorsFirstAndOneFolderOnce) {
  const TempDir dir("tape-list");
  // The simulator's own folder carries the name RTS_TAPES too, so that its parent can serve as the
  // installation root further down and lead to the very same folder.
  const fs::path own = dir / "settings/RTS_TAPES", root = dir / "root";
  const std::string older = "2024.05.06_07_08_09_A_trainlog_rts.txt",
                    newer = "2024.05.07_07_08_09_B_trainlog_rts.txt";
  test_support::write_file(own / older, "");
  test_support::write_file(own / newer, "");
  test_support::write_file(root / "RTS_TAPES" / newer, "");
  test_support::write_file(root / "RTS_TAPES" / "notes.txt", "");
  test_support::write_file(root / "RTS_TAPES" / "trainlog_rts.txt", "");  // too short to count
  fs::create_directories(root / "RTS_TAPES" / ("2024.05.08_07_08_09_C_trainlog_rts.txt"));  // a folder
  TapeWindow w;
  w.own_folder = own;
  list_tapes(w, root);
  // Three of the six entries count. The newer name stands in both folders and is kept twice, the
  // simulator's copy first; the older tape comes last although it lies in the simulator's folder.
  ASSERT_EQ(w.tapes.size(), 3u);
  EXPECT_EQ(w.tapes[0].path, own / newer);
  EXPECT_FALSE(w.tapes[0].rts);
  EXPECT_EQ(w.tapes[1].path, root / "RTS_TAPES" / newer);
  EXPECT_TRUE(w.tapes[1].rts);
  EXPECT_EQ(w.tapes[2].display, "2024.05.06 07:08:09  A");
  EXPECT_TRUE(w.listed);

  // The root's folder is the simulator's: each tape once, none from the installation.
  TapeWindow same;
  same.own_folder = own;
  list_tapes(same, own.parent_path());
  ASSERT_EQ(same.tapes.size(), 2u);
  EXPECT_FALSE(same.tapes[0].rts || same.tapes[1].rts);

  // Neither folder exists.
  TapeWindow none;
  none.own_folder = dir / "nowhere";
  list_tapes(none, dir / "nothing");
  EXPECT_TRUE(none.tapes.empty());
}

// The tape has 47 good lines: 0-2 standing, 3-22 running, 23-34 the stop, 35-40 over the limit,
// 41-45 the short stop, 46 running. The expected runs are pairs of first line and number of lines,
// so a change to the loops below moves them.
TEST(TapeReading, SummaryAgainstFiguresComputedHereAndAGrowingOrShrinkingFile) {
  const TempDir dir("tape-read");
  const fs::path path = dir / "2024.05.06_07_08_09_A_trainlog_rts.txt";
  // Starts standing, runs, stops 12 s, runs over the limit, stops 5 s (too short to count).
  std::vector<TrainLogRecord> records;
  for (int i = 0; i < 3; ++i) records.push_back(line(0));
  for (int i = 0; i < 20; ++i) records.push_back(line(10 + static_cast<float>(i) * 0.5f));
  // 0.05 m/s still counts as standing, so a stop does not need a speed of exactly zero.
  for (int i = 0; i < 12; ++i) records.push_back(line(0.05f));
  // The speed is negative: its size is what is compared with the limit, giving an excess of 35 -
  // 30 = 5 m/s, and what is added to the path.
  for (int i = 0; i < 6; ++i) records.push_back(line(-35, 30));
  for (int i = 0; i < 5; ++i) records.push_back(line(0));
  records.push_back(line(20, 99.9f));
  test_support::write_file(path, tape_text(records) + "not a tape line\r\n");
  // Each line stands for one second, so the path is the sum of the speeds' sizes: 295 + 0.6 + 210
  // + 0 + 20 = 525.6 m. The top speed is 35 m/s, 126.0 km/h.
  double path_m = 0, top = 0;
  for (const auto& r : records) path_m += std::fabs(r.speed), top = std::max(top, double(std::fabs(r.speed)));

  TapeWindow w;
  w.open_tape(path);
  EXPECT_TRUE(w.tape_open);
  EXPECT_TRUE(w.refit);
  EXPECT_FALSE(w.follow);
  ASSERT_EQ(w.line_count(), records.size());
  // The line that is no record is counted apart and takes no line number, so the runs and the
  // duration are not shifted by it.
  EXPECT_EQ(w.reader->unreadable(), 1u);
  EXPECT_DOUBLE_EQ(w.total_path, path_m);
  EXPECT_EQ(w.duration, records.size());
  EXPECT_FLOAT_EQ(w.top_speed, float(top));
  ASSERT_EQ(w.stops.size(), 1u);
  EXPECT_EQ(w.stops[0], TapeWindow::Run(23, 12));
  ASSERT_EQ(w.overspeeds.size(), 1u);
  EXPECT_EQ(w.overspeeds[0], TapeWindow::Run(35, 6));
  EXPECT_NEAR(w.max_excess, 5.0f, 1e-4);
  char expected[256];
  std::snprintf(
      expected, sizeof expected,
      "2024.05.06_07_08_09_A_trainlog_rts.txt: %zu lines (1 not read), path %.1f m, top %.1f km/h, stops "
      "1, overspeeds 1",
      records.size(), path_m, top * 3.6);
  EXPECT_EQ(tape_summary(w), expected);

  // A half-written line waits; its end brings it in.
  const std::string next = simulation::format_tape_line(line(5));
  // The first 20 bytes have no line end. They must neither become a line nor be dropped, since the
  // second append carries only the remainder.
  append(path, next.substr(0, 20));
  read_tape(w);
  EXPECT_EQ(w.line_count(), records.size());
  append(path, next.substr(20));
  read_tape(w);
  EXPECT_EQ(w.line_count(), records.size() + 1);
  EXPECT_EQ(w.lines_seen, records.size() + 1);

  // A shorter file is read again from its start.
  test_support::write_file(path, tape_text({line(3), line(4)}));
  read_tape(w);
  EXPECT_EQ(w.line_count(), 2u);
  EXPECT_DOUBLE_EQ(w.total_path, 7.0);
  // The bad line of the first reading is forgotten with the old contents. Counts and totals start
  // from zero, or the path would be 7 m on top of the old one.
  EXPECT_EQ(w.reader->unreadable(), 0u);

  TapeWindow closed;
  EXPECT_EQ(tape_summary(closed), "no tape");
}

// The first argument of draw is the path of the rolling tape. The window moves on to a new one
// only while it holds the previous one, so that a tape chosen by hand is not taken away.
TEST(TapeReading, TheRollingTapeOpensFollowingAndReplacesOnlyItsPredecessor) {
  const TempDir dir("tape-rolling");
  const fs::path a = dir / "a_trainlog_rts.txt", b = dir / "b_trainlog_rts.txt",
                 c = dir / "c_trainlog_rts.txt";
  for (const auto& p : {a, b, c}) test_support::write_file(p, tape_text({line(1)}));
  TapeWindow w;
  w.own_folder = dir / "own";
  // No tape is open yet, so the rolling one is opened, and with follow set, unlike a tape opened
  // through open_tape.
  w.draw(a, {});
  EXPECT_EQ(w.reader->path(), a);
  EXPECT_TRUE(w.follow);
  EXPECT_NE(tape_summary(w).find(", rolling"), std::string::npos);
  w.draw(b, {});  // the open tape was the rolling one: switches
  EXPECT_EQ(w.reader->path(), b);
  // The rolling tape is b at this point, so opening c by hand breaks the link; the next change of
  // the rolling tape must leave c alone.
  w.open_tape(c);
  w.draw(a, {});  // another tape is open: stays
  EXPECT_EQ(w.reader->path(), c);
  EXPECT_EQ(tape_summary(w).find(", rolling"), std::string::npos);
}

// A tape of `records` opened in a window.
struct OpenTape {
  // Declared before the window because members are destroyed in reverse order: the window and its
  // reader go first, the folder after them.
  TempDir dir{"tape-open"};
  TapeWindow window;
  explicit OpenTape(const std::vector<TrainLogRecord>& records) {
    const fs::path path = dir / "t_trainlog_rts.txt";
    test_support::write_file(path, tape_text(records));
    window.open_tape(path);
  }
};

TEST(TapeLines, NearestLineByPathAndByTime) {
  OpenTape t({line(0), line(10), line(10), line(0), line(0), line(20)});  // path 0 10 20 20 20 40
  TapeWindow& w = t.window;
  const struct {
    double x;
    std::uint64_t by_path, by_time;
  } cases[] = {{-5, 0, 0}, {4.9, 0, 5}, {5, 1, 5},  {14, 1, 5},  {16, 2, 5},
               {29, 4, 5}, {31, 5, 5},  {99, 5, 5}, {1.4, 0, 1}, {2.6, 0, 3}};
  for (const auto& c : cases) {
    w.by_time = false;
    EXPECT_EQ(w.line_at(c.x), c.by_path) << c.x;
    // By time the position is the line number itself, rounded and held within the tape: 1.4 gives
    // 1, 2.6 gives 3, -5 gives 0 and 99 gives 5.
    w.by_time = true;
    EXPECT_EQ(w.line_at(c.x), c.by_time) << c.x;
  }
  TapeWindow empty;
  EXPECT_FALSE(empty.line_at(0));
}

TEST(TapeLines, InformationOfADesignedLineAndOfAOneLineTape) {
  set_language(1);
  // Values are chosen so that each conversion shows: -12.5 m/s reads 45.0 km/h without its sign,
  // 25 m/s reads 90 km/h, 12.5 m of path rounds to 0.013 km and 128000 reads 128 t. 98.25 is exact
  // in binary, so its half goes to the even digit, 98.2.
  TrainLogRecord r = line(-12.5f, 25);
  // 45296 s is 12:34:56 on the tape's clock. The computer's clock is set to another time so that a
  // mix-up of the two would show.
  r.time = 45296;
  r.clock_hour = 7, r.clock_minute = 8, r.clock_second = 9;
  r.kilometre = 12.3456f;
  r.signal_code = 4, r.signal_distance = 412.4f;
  r.throttle = 3, r.sand = 0.5f, r.pantographs = 2;
  r.brake_pipe = 5, r.brake_cylinder = 1.25f, r.independent_cylinder = 0.5f, r.equalising_reservoir = 5.1f;
  r.ep_brake = true, r.consumption = 2.5f, r.mass = 128000, r.cars = 5, r.locomotives = 1, r.length = 98.25;
  // A limit of 100 m/s is shown as no limit. The record stands still, so its path stays at the
  // first line's 0.013 km.
  TrainLogRecord free = line(0, 100);
  OpenTape t({r, free});
  testing::HeadlessUi ui;
  const std::string text = ui.frame([&] { t.window.draw_line_info(0); });
  EXPECT_EQ(
      text,
      "12:34:56 (computer 07:08:09), path 0.013 km, kilometre 12.346, line 1 of 2\n"
      "speed 45.0 km/h, limit 90 km/h, signal YY, 412 m to it, throttle 3, sand 0.50, pantograph 2 up\n"
      "BP 5.00, BC 1.25, independent 0.50, ER 5.10 kgf/cm2, EP brake on, consumption 2.50, 128 t, 5 cars, 1 "
      "locomotives, 98.2 m");
  const std::string second = ui.frame([&] { t.window.draw_line_info(1); });
  // The line number follows the path directly: a record whose kilometre was not set gets no
  // kilometre in the text.
  EXPECT_NE(second.find("path 0.013 km, line 2 of 2\n"), std::string::npos) << second;
  EXPECT_NE(second.find("no limit"), std::string::npos) << second;
  EXPECT_NE(second.find("pantographs down"), std::string::npos) << second;

  OpenTape one({line(3)});
  const std::string only = ui.frame([&] { one.window.draw_line_info(0); });
  EXPECT_NE(only.find("line 1 of 1"), std::string::npos) << only;
}

// The chart drawn alone in a window of W x H, with `input` as its mouse.
PaperStats paper(TapeWindow& w, std::optional<PaperInput> input = {}, float width = 1200,
                 float height = 600) {
  // Draws one complete frame, so a HeadlessUi must be alive in the caller. The fixed position and
  // size make the plot width the same from frame to frame, which the scale checks rely on.
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("paper", nullptr, ImGuiWindowFlags_NoTitleBar);
  // Assigned on each call, even when empty, so that the mouse of an earlier frame does not act
  // again.
  w.injected = input;
  w.draw_paper();
  ImGui::End();
  ImGui::Render();
  return w.stats;
}

TEST(TapePaper, FitFollowZoomDragAndTheSpeedScale) {
  testing::HeadlessUi ui;
  std::vector<TrainLogRecord> records;
  for (int i = 0; i < 600; ++i) records.push_back(line(i < 300 ? 10 : 41));  // 40.2 m/s = 147.6 km/h
  OpenTape t(records);
  TapeWindow& w = t.window;
  // 300 lines at 10 m/s and 300 at 41 m/s make 15300 m, the length that the path scale is fitted
  // to.
  const double u = w.path_at.back();
  PaperStats s = paper(w);
  // 41 m/s is 147.6 km/h, under 150, yet the axis already takes the next step, 220. The tape at
  // the end of this test tops out at 144.7 km/h and still gets 150.
  EXPECT_EQ(s.vmax, 220);
  // The scale is in pixels per metre; fitting leaves 2 % of the plot free after the tape's end.
  EXPECT_DOUBLE_EQ(s.scale, 0.98 * s.plot_width / u);
  EXPECT_DOUBLE_EQ(s.offset, 0);
  EXPECT_FALSE(w.refit);

  // The wheel keeps the value under the mouse in place.
  const double under = s.offset + 300 / s.scale;
  // Two notches multiply the scale by 1.25 * 1.25 = 1.5625. The offset has to move with it, since
  // the value under the mouse is offset + x / scale.
  s = paper(w, PaperInput{true, 300, 2});
  EXPECT_NEAR(s.scale, 0.98 * s.plot_width / u * 1.5625, 1e-12);
  EXPECT_NEAR(s.offset + 300 / s.scale, under, 1e-6);
  // Beyond the bound it stops changing.
  for (int i = 0; i < 60; ++i) s = paper(w, PaperInput{true, 300, 5});
  EXPECT_DOUBLE_EQ(s.scale, 50);

  // Dragging clears follow; following keeps the end at 92 % once the tape is longer.
  w.follow = true;
  paper(w, PaperInput{true, 0, 0, 40});
  EXPECT_FALSE(w.follow);
  w.follow = true;
  s = paper(w);
  // The scale is still 50 pixels a metre, so the plot shows at most 24 m of the 15300 and the end
  // does decide the offset. The zero matters for a tape shorter than the view.
  EXPECT_DOUBLE_EQ(s.offset, std::max(0.0, u - 0.92 * s.span));

  // A double click fits the whole tape on the next frame; in time mode the time scale fits.
  paper(w, PaperInput{true, 10, 0, 0, true});
  // The click only sets the flag; the frame after it does the fitting and clears it. Follow goes
  // off too, or it would move the view away from the whole tape.
  EXPECT_TRUE(w.refit);
  EXPECT_FALSE(w.follow);
  s = paper(w);
  EXPECT_DOUBLE_EQ(s.scale, 0.98 * s.plot_width / u);
  w.by_time = true;
  w.refit = true;
  s = paper(w);
  // The time axis runs over line numbers, 0 to 599 for 600 lines, hence 599 and not 600. Refit is
  // set by hand because the old scale was in pixels per metre.
  EXPECT_DOUBLE_EQ(s.scale, 0.98 * s.plot_width / 599);

  // The offset keeps the tape's start within the left half and its end in the plot's first 10 %.
  w.offset = -1e9;
  s = paper(w);
  EXPECT_DOUBLE_EQ(s.offset, -0.5 * s.span);
  w.offset = 1e9;
  s = paper(w);
  // The fitted view spans 599 / 0.98, about 611, so the largest offset is about 599 - 61 = 538.
  EXPECT_DOUBLE_EQ(s.offset, std::max(0.0, 599 - 0.1 * s.span));

  OpenTape slow({line(40), line(40.2f)});  // 144.7 km/h
  EXPECT_EQ(paper(slow.window).vmax, 150);
}

TEST(TapePaper, ALongTapeKeepsFourPointsAColumnAndOneLineIsADot) {
  testing::HeadlessUi ui;
  std::vector<TrainLogRecord> records;
  for (int i = 0; i < 100000; ++i) {
    // The speed stays between 5 and 15 m/s and the limit is 20 or 25, so no line is over the limit
    // and series 7 stays empty.
    TrainLogRecord r = line(10 + 5 * std::sin(static_cast<float>(i) * 0.37f),
                            static_cast<float>(20 + (i / 500 % 2) * 5), 36000 + i);
    r.brake_pipe = 5 + std::sin(static_cast<float>(i) * 0.1f),
    r.brake_cylinder = 1 + std::cos(static_cast<float>(i) * 0.2f);
    r.independent_cylinder = 0.5f, r.equalising_reservoir = 5.2f;
    records.push_back(r);
  }
  OpenTape t(records);
  const PaperStats s = paper(t.window);
  EXPECT_EQ(s.first, 0u);
  EXPECT_EQ(s.last, 99999u);
  // A column keeps at most its first, lowest, highest and last point. On a plot under 1200 pixels
  // wide that is about 4800 points a series in place of 100000.
  const double columns = std::ceil(s.plot_width) + 2;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    if (i == 7) continue;  // overspeeds: none on this tape
    EXPECT_GT(s.points[i], 0u) << i;
    // Pieces of 1000 points repeat their last point once each.
    EXPECT_LE(double(s.points[i]), 4 * columns * 1.001 + 8) << i;
  }

  OpenTape one({line(3)});
  const PaperStats dot = paper(one.window);
  EXPECT_EQ(dot.points[6], 1u);
  EXPECT_EQ(dot.points[4], 1u);
}

TEST(TapePaper, AnEmptyTapeDrawsNoSeries) {
  testing::HeadlessUi ui;
  OpenTape t({});
  // A line number left over from an earlier tape: drawing must clear it even with the mouse inside
  // the plot, as an empty tape has no line to point at.
  t.window.hovered = 3;
  const PaperStats s = paper(t.window, PaperInput{true, 10});
  EXPECT_EQ(s.first, kNoLine);
  EXPECT_EQ(t.window.hovered, kNoLine);
  EXPECT_EQ(s.points[6], 0u);
  EXPECT_EQ(tape_summary(t.window),
            "t_trainlog_rts.txt: 0 lines (0 not read), path 0.0 m, top 0.0 km/h, stops 0, "
            "overspeeds 0");
}

// Each block passes null as the first argument and checks the counters alone.
TEST(PolylineReducer, ColumnsGapsPiecesAndDots) {
  {
    PolylineReducer r(nullptr, 0, 1);
    // x stays within 10.5 to 10.6, one pixel column. y runs 0 to 6 over and over: the first point
    // has 0, the highest 6 and the last 99 % 7 = 1, so three points remain.
    for (int i = 0; i < 100; ++i) r.add(10.5f + static_cast<float>(i) * 0.001f, float(i % 7));  // one column
    r.add(12, 3);
    r.finish();
    // First and lowest are the same point; then highest, last and the next column.
    EXPECT_EQ(r.drawn_points(), 4u);
    EXPECT_EQ(r.dots(), 0u);
  }
  {
    PolylineReducer r(nullptr, 0, 1);
    r.add(1, 1);
    // A value that is not a number breaks the line. The lone point counts as a dot and as a drawn
    // point too, hence 1 + 2 = 3 below.
    r.add(2, std::numeric_limits<float>::quiet_NaN());
    r.add(3, 2);
    r.add(4, 2);
    r.finish();
    EXPECT_EQ(r.dots(), 1u);  // the point before the gap stands alone
    EXPECT_EQ(r.drawn_points(), 3u);
  }
  {
    PolylineReducer r(nullptr, 0, 1);
    for (int i = 0; i < 2500; ++i) r.add(float(i), float(i % 3));
    r.finish();
    // A piece holds 1000 points and the next one starts with its end: 1000 + 1000 + 502 = 2502.
    EXPECT_EQ(r.drawn_points(), 2500u + 2);  // three pieces, two shared ends
    EXPECT_EQ(r.dots(), 0u);
  }
  {
    PolylineReducer r(nullptr, 0, 1);
    for (int i = 0; i < 999; ++i) r.add(float(i), 0.0f);
    r.add(999, 1);  // the 1000th point draws a piece; nothing is left but its end
    r.finish();
    EXPECT_EQ(r.dots(), 0u);
    EXPECT_EQ(r.drawn_points(), 1000u);
  }
}

}  // namespace
}  // namespace tarvelo::viewer
