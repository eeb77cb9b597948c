// The panel probe over the demo root, as a process: the panel's data, placing, menus in single and
// network play, side-panel clicks and one frame's texts, and its usage and load errors.

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

const demo::ScratchDemoRoot& root() {
  static const demo::ScratchDemoRoot r("panel-probe-tests");
  return r;
}

class Probe : public test_support::LineSession {
 public:
  explicit Probe(const std::string& name)
      : LineSession(test_support::built(TARVELO_PANEL_PROBE_EXE), {root().root().string(), "Demo"},
                    {"HOME=" + (root().folder() / name).string(),
                     "XDG_DATA_HOME=" + (root().folder() / name / "data").string()},
                    "ping", "pong") {}
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(PanelProbe, TracesStationsAndPlaces) {
  ASSERT_TRUE(root().ok());
  Probe probe("data");
  const auto traces = probe.lines("traces");
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces[0], "traces " + std::to_string(traces.size() - 1));
  EXPECT_GE(traces.size(), 2u);
  for (std::size_t i = 1; i < traces.size(); ++i) {
    const auto w = words(traces[i]);
    ASSERT_EQ(w.size(), 3u) << traces[i];
    const double length = std::stod(w[2]);
    const std::size_t samples = std::stoul(w[1]);
    EXPECT_EQ(samples, length < 10 ? 2u : std::size_t(std::ceil(length / 10 - 1e-9)) + 1) << traces[i];
  }
  const auto stations = probe.lines("stations");
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0], "stations 1");
  EXPECT_EQ(stations[1].rfind("2 ", 0), 0u) << stations[1];
  EXPECT_NE(stations[1].find(" Demo Halt"), std::string::npos);
  EXPECT_EQ(probe.lines("places"),
            (std::vector<std::string>{"places 2", "platform 21 200.000 Demo Halt (Demo Halt Up)",
                                      "siding 9 85.000 Demo Goods Siding"}));
}

TEST(PanelProbe, PlacingAndTheSinglePlayMenus) {
  Probe probe("single");
  EXPECT_NE(probe.ask("start Demo_Goods 2 30").find("status placing "), std::string::npos);
  EXPECT_EQ(words(probe.ask("placing"))[9], "0") << "faces backwards away from the dead end";
  probe.ask("start Demo_Goods 2 300");
  EXPECT_EQ(
      probe.ask("placing").rfind("placing 1 fits 1 node 2 offset 300.000 forward 1 segments 5 into -", 0),
      0u);
  probe.ask("nudge -260");
  EXPECT_EQ(words(probe.ask("placing"))[7], "300.000");
  probe.ask("traffic 0");
  EXPECT_NE(probe.ask("put").find(" put on the track"), std::string::npos);
  const auto trains = probe.lines("trains");
  ASSERT_EQ(trains.size(), 2u);
  const std::string id = words(trains[1])[0];
  EXPECT_EQ(words(trains[1])[2], "5");
  EXPECT_EQ(probe.ask("drop"), "status placing dropped");
  EXPECT_EQ(probe.ask("placing"), "placing 0");

  const auto menu = probe.lines("menu train " + id);
  EXPECT_TRUE(has(menu, "item Cancel path [off]"));
  EXPECT_TRUE(has(menu, "sub Load path"));
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(),
                          [](const std::string& l) { return l.rfind("  item before car", 0) == 0; }),
            4);

  const std::string branch = words(probe.ask("junction 3"))[2];
  probe.lines("menu junction 3");
  EXPECT_EQ(probe.ask("choose Throw"), "status junction 3 thrown");
  EXPECT_EQ(probe.ask("junction 3"), "junction 3 " + std::to_string((std::stoi(branch) + 1) % 2));

  probe.lines("menu track 4 100");
  EXPECT_EQ(probe.ask("choose Path for the selected train to here"), "status path set: 1 leg(s)");
  probe.lines("menu track 4 50");
  EXPECT_EQ(probe.ask("choose Place waiting point > Place"), "status path set: 1 leg(s)");
  EXPECT_EQ(probe.ask("wait 30"), "ok");
  probe.ask("choose Place waiting point > Place");
  const auto path = words(probe.ask("path"));
  ASSERT_EQ(path.size(), 9u);
  EXPECT_EQ(path[6], "1:4:50.000:60.000");
  EXPECT_EQ(path[7], "1:4:50.000:30.000");
  EXPECT_EQ(path[8], "3:4:100.000:0.000");
  probe.lines("menu point 0");
  probe.ask("choose Remove point");
  EXPECT_EQ(words(probe.ask("path"))[5], "2");
  EXPECT_EQ(probe.ask("choose No such entry"), "error no entry");

  const auto frame = probe.lines("frame");
  EXPECT_TRUE(has(frame, "| [x] Signals | [x] Platforms |"));
  EXPECT_TRUE(has(frame, "| [ ] Every path | [ ] Electrification |"));
  EXPECT_TRUE(has(frame, "Wheel: zoom. Right drag: move. Right click: menu."));
  EXPECT_EQ(probe.ask("click Electrification").rfind("status ", 0), 0u);
  EXPECT_TRUE(has(probe.lines("frame"), "--- Electrification"));

  probe.lines("menu train " + id);
  probe.ask("choose Remove train");
  EXPECT_EQ(probe.lines("trains").size(), 2u) << "one part of the cut train is left";
}

TEST(PanelProbe, NetworkPlayAsksTheServer) {
  Probe probe("net");
  probe.ask("traffic 0");
  probe.ask("start Demo_Goods 2 300");
  probe.ask("put");
  const std::string id = words(probe.lines("trains")[1])[0];
  EXPECT_EQ(probe.ask("net"), "ok");
  const auto menu = probe.lines("menu train " + id);
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[0], "menu 6");
  EXPECT_EQ(menu[2], "item Jump to train");
  EXPECT_EQ(menu[3], "item Cancel the route [off]");
  EXPECT_EQ(menu[4], "grey a route: pick the train, then right-click the track");
  EXPECT_EQ(menu[5], "item Remove train");
  EXPECT_EQ(menu[6], "grey a driver and a route: in the console's window");
  EXPECT_EQ(probe.lines("choose Remove train"),
            (std::vector<std::string>{"action remove_train " + id, "status asked the server to remove it"}));
  const std::string branch = words(probe.ask("junction 3"))[2];
  probe.lines("menu junction 3");
  const auto thrown = probe.lines("choose Throw");
  ASSERT_EQ(thrown.size(), 2u);
  EXPECT_EQ(thrown[0], "action throw_junction 3 " + std::to_string((std::stoi(branch) + 1) % 2));
  EXPECT_EQ(thrown[1], "status junction 3: asked the server");
  probe.ask("start Demo_Goods 2 400");
  const auto put = probe.lines("put");
  ASSERT_EQ(put.size(), 2u);
  EXPECT_EQ(put[0].rfind("action place_consist Demo_Goods 2 400.000", 0), 0u) << put[0];
  EXPECT_NE(put[1].find(": asked the server to place it"), std::string::npos);
  EXPECT_EQ(probe.ask("placing"), "placing 0");
}

TEST(PanelProbe, SignalOverridesAndTheSignalWindow) {
  Probe probe("signals");
  const auto heads = words(probe.ask("signal 0"));
  ASSERT_EQ(heads.size(), 3u) << "the demo's first signal has one head";
  const std::string head = heads[2].substr(0, heads[2].find(':'));
  EXPECT_EQ(heads[2].substr(heads[2].size() - 2), ":0") << "not forced";
  EXPECT_EQ(probe.ask("signal 99"), "error no signal 99");

  const auto menu = probe.lines("menu signal 0");
  const auto sub = std::find_if(menu.begin(), menu.end(),
                                [](const std::string& l) { return l.rfind("sub Override ", 0) == 0; });
  ASSERT_NE(sub, menu.end());
  const std::string override_menu = sub->substr(4);
  EXPECT_TRUE(has(menu, "  item Clear the override [off]"));
  EXPECT_EQ(probe.ask("choose " + override_menu + " > STOP (Red)"), "status override set");
  EXPECT_EQ(probe.ask("signal 0"), "signal 0 " + head + ":STOP:1");
  EXPECT_TRUE(has(probe.lines("menu signal 0"), "  item STOP (Red) [ticked]"));
  EXPECT_EQ(probe.ask("choose " + override_menu + " (on) > Clear the override"), "status override cleared");
  EXPECT_EQ(words(probe.ask("signal 0"))[2], heads[2]);
  // Forcing the mode alone, then handing it back to the script, releases the signal.
  probe.ask("choose " + override_menu + " > SHUNT");
  EXPECT_EQ(probe.ask("choose " + override_menu + " (on) > by the script and the train"),
            "status override cleared");

  const auto before = probe.lines("frame");
  EXPECT_TRUE(std::none_of(before.begin(), before.end(),
                           [](const std::string& l) { return l.rfind("Object 0, UiD ", 0) == 0; }));
  EXPECT_EQ(probe.ask("click More..."), "status override cleared");
  const auto frame = probe.lines("frame");
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const std::string& l) {
    return l.rfind("Object 0, UiD ", 0) == 0 && l.ends_with(", shape DemoSignal.s");
  }));
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(),
                          [&](const std::string& l) { return l.rfind("--- Head " + head + ": ", 0) == 0; }));
}

TEST(PanelProbe, ATrainsSignalsAndItsPathsJunctions) {
  Probe probe("train-signals");
  probe.ask("traffic 0");
  probe.ask("start Demo_Goods 2 300");
  probe.ask("put");
  const std::string id = words(probe.lines("trains")[1])[0];
  const auto plain = probe.lines("frame");
  EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const std::string& l) {
    return l.rfind("Signals: ", 0) == 0;
  })) << "no line while the train takes the signals as they are";
  probe.lines("menu train " + id);
  probe.ask("choose Signals for this train > shunting (SHUNT)");
  probe.ask("choose Signals for this train > obeys info signals");
  const auto menu = probe.lines("menu train " + id);
  EXPECT_TRUE(has(menu, "  item as the signals are"));
  EXPECT_TRUE(has(menu, "  item shunting (SHUNT) [ticked]"));
  EXPECT_TRUE(has(menu, "  check obeys info signals [ticked]"));
  const auto frame = probe.lines("frame");
  EXPECT_TRUE(has(frame, "Signals: SHUNT, obeys info"));
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(),
                          [](const std::string& l) { return l.rfind("Speed limit ", 0) == 0; }));

  // A path over junction 3: its pass switches the junction on the path.
  EXPECT_FALSE(has(probe.lines("menu junction 3"), "item Switch junction on the path (pass 1)"));
  probe.lines("menu track 4 100");
  probe.ask("choose Path for the selected train to here");
  EXPECT_TRUE(has(probe.lines("menu junction 3"), "item Switch junction on the path (pass 1)"));
  const std::string chosen = probe.ask("choose Switch junction on the path (pass 1)");
  EXPECT_EQ(chosen.rfind("status path", 0), 0u) << chosen;
}

TEST(PanelProbe, TheNewTrainFormShowsInTheMenu) {
  Probe probe("form");
  const auto before = probe.lines("menu track 2 300");
  EXPECT_TRUE(has(before, "  sub Train type"));
  EXPECT_TRUE(has(before, "    item by its cars [ticked]"));
  EXPECT_TRUE(has(before, "  grey (for the speed posts: freight without passenger cars, else passenger)"));
  EXPECT_TRUE(has(before, "    item running [ticked]"));
  probe.ask("choose Put a consist here > Train type > freight");
  probe.ask("choose Put a consist here > State > cold");
  const auto after = probe.lines("menu track 2 300");
  EXPECT_TRUE(has(after, "    item freight [ticked]"));
  EXPECT_TRUE(has(after, "  grey (for the speed posts, as the dispatcher's train form)"));
  EXPECT_TRUE(has(after, "    item cold [ticked]"));
  EXPECT_FALSE(has(after, "    item running [ticked]"));
}

TEST(PanelProbe, UsageAndLoadErrors) {
  const std::string exe = test_support::built(TARVELO_PANEL_PROBE_EXE);
  EXPECT_EQ(test_support::run("'" + exe + "' </dev/null >/dev/null 2>&1"), 2);
  EXPECT_EQ(test_support::run("'" + exe + "' '" + root().root().string() +
                              "' NoSuchRoute </dev/null >/dev/null 2>&1"),
            1);
}

}  // namespace
}  // namespace tarvelo::tools
