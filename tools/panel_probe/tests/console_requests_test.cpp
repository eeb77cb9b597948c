// The panel probe's console requests as a process: the state as shown, sends and the log, new
// trains from consist files, the consist and display requests, and the chooser's list and answer.

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Made on the first call and kept until the process ends, so the folder is there for as long as a
// probe runs on it.
const demo::ScratchDemoRoot& root() {
  static const demo::ScratchDemoRoot r("panel-probe-console-tests");
  return r;
}

// The lines after "WORD N" in a console answer.
std::vector<std::string> section(const std::vector<std::string>& answer, const std::string& word) {
  // Finds the first line that starts with the word and a blank, and reads N from it: after "sent
  // 2" the next two lines are returned. The end is capped at the answer's length, so a short
  // answer gives fewer lines and no read past the end.
  for (std::size_t i = 0; i < answer.size(); ++i)
    if (answer[i].rfind(word + ' ', 0) == 0) {
      const std::size_t n = std::stoul(answer[i].substr(word.size() + 1));
      return {answer.begin() + i + 1, answer.begin() + std::min(answer.size(), i + 1 + n)};
    }
  return {};
}

TEST(PanelProbeConsole, DrawsSendsPlacesAndChooses) {
  ASSERT_TRUE(root().ok());
  const test_support::TempDir home("probe-console");
  // Both home variables point into the temporary folder, which keeps the user's own settings out
  // of the test.
  test_support::LineSession probe(
      test_support::built(TARVELO_PANEL_PROBE_EXE), {root().root().string(), "Demo"},
      {"HOME=" + (home / "home").string(), "XDG_DATA_HOME=" + (home / "data").string()}, "ping", "pong");
  // The time is in seconds: 45296.7 is 12 h (43200) + 34 min (2040) + 56 s, shown as 12:34:56
  // without the fraction. The speed is in m/s: -12.5 times 3.6 is 45 km/h, shown without its sign.
  for (const char* request : {"cstate 45296.7 0 1", "cuser 5 3 Ann 3 99", "cuser 6 7 Disp",
                              "ctrain 3 12 1 5 0 -12.5 0 4 DemoLoco", "ctrain 4 40 7 0 2 30 1 4 X"})
    EXPECT_EQ(probe.ask(request), "ok") << request;
  auto answer = probe.lines("console");
  const auto texts = section(answer, "text");
  EXPECT_THAT(texts, Contains("| 12 (3) | a player's | Ann | 45 km/h | - |"));
  EXPECT_THAT(texts, Contains("| Disp | dispatcher | - |"));
  EXPECT_THAT(texts, Contains("Time 12:34:56 [ Pause ] { HH:MM } [ Set the time ]"));

  // Inputs act on the next frame, in the window's order: one choice per frame here.
  for (const char* request :
       {"ctype message hello", "cclick Send", "console", "cclick Ann##user5", "console"})
    probe.lines(request);
  for (const char* request :
       {"ctype ##message hello", "cclick Send", "cclick New train", "cset path Demo_Main",
        "cset consist TRAINS/CONSISTS/Demo_Goods.con", "ctype number 12a", "cclick Put it on the track",
        "ctype command help", "center ##command"})
    probe.ask(request);
  // The inputs above were queued without a `console` between them, so this one frame takes them
  // together. The answer therefore follows the window's order and not that of the requests: the
  // placing comes before the message, though Send was clicked first. The number typed as "12a" is
  // sent as 12.
  answer = probe.lines("console");
  EXPECT_THAT(section(answer, "sent"),
              ElementsAre("place Demo_Goods 12 Demo_Main 5", "command say \"Ann\" hello", "command help"));
  probe.ask("cset consist Nope");
  probe.ask("cclick Put it on the track");
  answer = probe.lines("console");
  // A consist that cannot be found sends nothing and leaves a line in the log instead. The log
  // still holds the lines of earlier frames, while "sent" has just those since the last `console`.
  EXPECT_TRUE(section(answer, "sent").empty());
  EXPECT_THAT(section(answer, "log"),
              ElementsAre("> say * hello", "> Demo_Goods: 5 cars", "> say \"Ann\" hello", "> help",
                          "Nope: consist not found"));

  // A driver knows a button or an item by its visible label only, without the "##" id.
  const struct {
    std::vector<const char*> requests;
    const char* sent;
  } by_sight[] = {
      {{"cclick Disp", "console", "ctype message hi", "cclick Send"}, "command say \"Disp\" hi"},
      {{"cclick 12 (3)", "console", "cclick Remove"}, "command remove 3"},
      {{"ctype number 7", "cclick Demo_Goods", "cclick Put it on the track"},
       "place Demo_Goods 7 Demo_Main 5"},
  };
  // The cases run on one probe and build on its state: the last one names no path, as Demo_Main is
  // still set from above. The `console` after a click on a row lets the choice take effect before
  // the next click needs it.
  for (const auto& c : by_sight) {
    for (const char* request : c.requests) probe.lines(request);
    EXPECT_THAT(section(probe.lines("console"), "sent"), ElementsAre(c.sent)) << c.requests.front();
  }

  // One line, as the other requests that list parts answer.
  EXPECT_EQ(probe.lines("consist Demo_Goods"),
            std::vector<std::string>{"consist Demo_Goods 22.222 5 DemoLoco/DemoLoco/1/0/0/-1.000 "
                                     "DemoBoxcar/DemoBoxcar/0/0/0/-1.000 DemoBoxcar/DemoBoxcar/0/0/0/-1.000 "
                                     "DemoFlat/DemoFlat/0/0/0/-1.000 DemoFlat/DemoFlat/0/0/0/-1.000"});
  EXPECT_EQ(probe.ask("consist Nope"), "error consist not found");
  EXPECT_EQ(probe.ask("display TRAINS/CONSISTS/Freight.CON"), "display Freight");

  const std::filesystem::path folder = home / "chooser";
  for (const char* name : {"a.con", "B.CON", "c.txt", "sub/d.con"})
    test_support::write_file(folder / name, "x");
  // Folders come first and are not filtered; "*.con" also takes B.CON, so case does not count, and
  // c.txt is left out. The 3 counts the folder too.
  EXPECT_EQ(probe.lines("files " + folder.string() + " *.con"),
            (std::vector<std::string>{"files 3", "dir sub/", "file a.con", "file B.CON"}));
  EXPECT_EQ(probe.lines("files " + folder.string() + " *.con all").back(), "file c.txt");
  EXPECT_EQ(probe.ask("open " + folder.string() + " *.con missing.con"), "file none cwd same");
  // The expected path is made canonical because the temporary folder may itself be reached through
  // a link.
  EXPECT_EQ(probe.ask("open " + folder.string() + " *.con B.CON"),
            "file " + std::filesystem::canonical(folder / "B.CON").string() + " cwd same");
}

}  // namespace
}  // namespace tarvelo::tools
