// The panel probe's tape requests as a process: the list of the settings folder's and a root's
// tapes, opening and reading, the summary, line information, the line at a path and the chart's
// view after queued inputs.

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// The static is built on the first call and shared by later ones until the process ends.
const demo::ScratchDemoRoot& root() {
  static const demo::ScratchDemoRoot r("panel-probe-tape-tests");
  return r;
}

// Records lie one second apart from 36000 s, which is 10:00:00. The first stands still and each
// later one adds speed × 1 s of way, so line i lies at i × speed metres: 60 lines at 20 m/s end at
// 59 × 20 = 1180 m.
std::string tape_text(int lines, float speed) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    simulation::TrainLogRecord r;
    r.speed = i == 0 ? 0 : speed;
    r.limit = 30;
    r.time = 36000 + i;
    r.kilometre = -1;
    text += simulation::format_tape_line(r);
  }
  return text;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The value after `key` in a "paper" answer.
std::string field(const std::string& answer, const std::string& key) {
  const auto w = words(answer);
  // Writing the bound as i + 1 keeps an empty answer from wrapping size() - 1 and skips a key with
  // no word after it.
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key) return w[i + 1];
  return {};
}

// One probe process serves the whole test and keeps the open tape and the chart's view between
// requests, so the requests depend on their order.
TEST(PanelProbeTape, ListsReadsSummarisesAndDrawsTapes) {
  ASSERT_TRUE(root().ok());
  const test_support::TempDir home("probe-tape");
  const fs::path own = home / "data/Tarvelo/RTS_TAPES", theirs = home / "install/RTS_TAPES";
  const std::string same = "2024.05.06_07_08_09_A_trainlog_rts.txt";
  test_support::write_file(own / same, tape_text(50, 20));
  test_support::write_file(theirs / same, tape_text(3, 10));
  test_support::write_file(theirs / "2025.01.01_00_00_00_B_trainlog_rts.txt", tape_text(1, 5) + "bad\n");
  // Both variables point into the temporary folder, so the listed settings tapes come from `own`
  // and not from the user's real home.
  test_support::LineSession probe(
      test_support::built(TARVELO_PANEL_PROBE_EXE), {root().root().string(), "Demo"},
      {"HOME=" + (home / "home").string(), "XDG_DATA_HOME=" + (home / "data").string()}, "ping", "pong");
  // Newest first; the file name present in both folders gives two entries, the settings folder's
  // before the root's, which carries the (RTS) mark.
  EXPECT_EQ(probe.lines("tapes " + (home / "install").string()),
            (std::vector<std::string>{"tapes 3",
                                      "2025.01.01 00:00:00  B (RTS)|" +
                                          (theirs / "2025.01.01_00_00_00_B_trainlog_rts.txt").string(),
                                      "2024.05.06 07:08:09  A|" + (own / same).string(),
                                      "2024.05.06 07:08:09  A (RTS)|" + (theirs / same).string()}));
  EXPECT_EQ(probe.ask("tape " + (theirs / "2025.01.01_00_00_00_B_trainlog_rts.txt").string()),
            "tape lines 1 notread 1");
  EXPECT_EQ(
      probe.ask("summary"),
      "summary 2025.01.01_00_00_00_B_trainlog_rts.txt: 1 lines (1 not read), path 0.0 m, top 0.0 km/h, stops "
      "0, overspeeds 0");
  const auto info = probe.lines("info 0");
  ASSERT_EQ(info.size(), 4u);
  EXPECT_EQ(info[0], "text 3");
  EXPECT_EQ(info[1].rfind("10:00:00 (computer 00:00:00), path 0.000 km, line 1 of 1", 0), 0u) << info[1];

  EXPECT_EQ(probe.ask("tape " + (own / same).string()), "tape lines 50 notread 0");
  test_support::write_file(own / same, tape_text(60, 20));
  EXPECT_EQ(probe.ask("read"), "tape lines 60 notread 0");
  EXPECT_EQ(probe.ask("at 29"), "line 1");
  EXPECT_EQ(probe.ask("at 31"), "line 2");
  EXPECT_EQ(probe.ask("at 1e9"), "line 59");

  // The whole tape: 59 × 20 m in 98 % of the plot.
  std::string paper = probe.ask("paper 1000 500");
  ASSERT_EQ(paper.rfind("paper fs ", 0), 0u) << paper;
  const double width = std::stod(field(paper, "width"));
  EXPECT_NEAR(std::stod(field(paper, "scale")), 0.98 * width / 1180, 1e-6) << paper;
  EXPECT_EQ(field(paper, "vmax"), "150");
  EXPECT_EQ(field(paper, "first"), "0");
  EXPECT_EQ(field(paper, "last"), "59");
  EXPECT_EQ(words(paper).size(), 26u) << paper;  // nine named values, eight series

  // Zooming in around the plot's left keeps offset 0; following then shows the end at 92 %.
  EXPECT_EQ(probe.ask("wheel 4 0"), "ok");
  paper = probe.ask("paper 1000 500");
  // Four wheel steps of 1.25 each multiply the scale by 1.25 × 1.25 × 1.25 × 1.25 = 2.44140625.
  EXPECT_NEAR(std::stod(field(paper, "scale")), 0.98 * width / 1180 * 2.44140625, 1e-6) << paper;
  EXPECT_EQ(probe.ask("follow 1"), "ok");
  paper = probe.ask("paper 1000 500");
  EXPECT_NEAR(std::stod(field(paper, "offset")), 1180 - 0.92 * std::stod(field(paper, "span")), 1e-3)
      << paper;
  EXPECT_EQ(probe.ask("drag 30"), "ok");
  // The answer is not needed; the request has the view take in the queued drag before the mode
  // changes.
  probe.ask("paper 1000 500");
  EXPECT_EQ(probe.ask("mode time"), "ok");
  paper = probe.ask("paper 1000 500");
  // On the time axis the 60 lines span 59 s, which replaces the 1180 m; `width` still holds
  // because the paper size is unchanged.
  EXPECT_NEAR(std::stod(field(paper, "scale")), 0.98 * width / 59, 1e-6)
      << "dragging cleared follow: refitted";
  EXPECT_EQ(probe.ask("whole"), "ok");
  EXPECT_EQ(probe.ask("dblclick"), "ok");
  EXPECT_EQ(field(probe.ask("paper 1000 500"), "offset"), "0");
}

}  // namespace
}  // namespace tarvelo::tools
