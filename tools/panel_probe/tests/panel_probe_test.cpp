// The panel probe over the demo root, as a process: the panel's data, placing, menus in single and
// network play, side-panel clicks and one frame's texts, and its usage and load errors.

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/viewer/train/train_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

// The tests of this file share one root; what a probe saves for its user is kept apart by the home
// folder that `Probe` gives it.
const demo::ScratchDemoRoot& root() {
  static const demo::ScratchDemoRoot r("panel-probe-tests");
  return r;
}

// A running probe on the demo route with a home folder of its own, named by the test. Two tests
// must not use the same name, or the second could start with the settings that the first one left
// behind.
class Probe : public test_support::LineSession {
 public:
  explicit Probe(const std::string& name)
      : LineSession(test_support::built(TARVELO_PANEL_PROBE_EXE), {root().root().string(), "Demo"},
                    {"HOME=" + (root().folder() / name).string(),
                     "XDG_DATA_HOME=" + (root().folder() / name / "data").string()},
                    "ping", "pong") {}
};

// Compares whole lines, so a suffix counts: "item Cancel path" is not found where the menu has
// "item Cancel path [off]". The checks that a row is absent or unticked depend on this.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A number as the probe prints it.
std::string fixed3(double value) {
  // Numbers are compared as text, so expected values must be rounded in the same way: 300 becomes
  // "300.000".
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Splits at runs of blanks and drops leading ones. The tests pick fields by index, counted from
// the answer's own word: in "placing 1 fits 1 node 2 offset 300.000 forward 1" index 7 is the
// offset and 9 the direction.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The demo's network as the probe loads it, read here on its own.
struct DemoNetwork {
  // Mounts the same root as the probe is started with, so both see the same files. A failed load
  // is recorded here and leaves `network` null, because a fatal assertion cannot be used in a
  // constructor; a test that goes on to use the network checks the pointer itself.
  DemoNetwork() {
    vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root().root(), core::read_vfs_config(root().root()));
    folder = *core::VirtualPath::parse("ROUTES/Demo");
    std::string error;
    network = simulation::load_track_network(*vfs, folder, &error);
    EXPECT_TRUE(network) << error;
    // A route without a start position leaves the origin at tile 0, 0.
    if (const auto start = formats::find_route_file(*vfs, folder).start)
      origin_tile_x = start->tile_x, origin_tile_z = start->tile_z;
  }
  std::shared_ptr<core::Vfs> vfs;
  core::VirtualPath folder;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::int32_t origin_tile_x = 0, origin_tile_z = 0;
};

TEST(PanelProbe, TracesStationsAndPlaces) {
  ASSERT_TRUE(root().ok());
  const DemoNetwork demo;
  ASSERT_TRUE(demo.network);
  std::map<std::uint32_t, double> vector_lengths;  // of the .tdb's vector nodes
  // Keyed by node number, as the probe's lines name their node first and can then be looked up in
  // whatever order they come.
  for (const formats::TrackNode& node : demo.network->database().nodes)
    if (node.kind == formats::kTrackVectorNode)
      vector_lengths[node.index] = demo.network->node(node.index)->length;
  ASSERT_FALSE(vector_lengths.empty());

  Probe probe("data");
  const auto traces = probe.lines("traces");
  // One line more than there are nodes, for the heading with the count.
  ASSERT_EQ(traces.size(), vector_lengths.size() + 1);
  EXPECT_EQ(traces[0], "traces " + std::to_string(vector_lengths.size()));
  for (std::size_t i = 1; i < traces.size(); ++i) {
    const auto w = words(traces[i]);
    ASSERT_EQ(w.size(), 3u) << traces[i];
    const auto node = vector_lengths.find(static_cast<std::uint32_t>(std::stoul(w[0])));
    ASSERT_NE(node, vector_lengths.end()) << traces[i];
    EXPECT_EQ(w[2], fixed3(node->second)) << "the last sample lies at the node's length";
    const double length = node->second;
    // Samples lie at most 10 apart with one at either end: a length of 25 gives ceil(2.5) + 1 = 4,
    // and one under 10 gives 2. The small subtraction keeps a length that is a rounding error
    // above 20 at 3 samples and not 4.
    EXPECT_EQ(std::stoul(w[1]), length < 10 ? 2u : std::size_t(std::ceil(length / 10 - 1e-9)) + 1)
        << traces[i];
  }

  // The halt's label stands at the mean of its platform items, in metres from the start tile.
  double sum_x = 0, sum_z = 0;
  int count = 0;
  for (const formats::TrackItem& item : demo.network->database().items) {
    if (item.kind != formats::TrackItemKind::Platform || item.station != "Demo Halt") continue;
    // A tile is 2048 m wide and an item's position is relative to its tile: with x = 10, one tile
    // beyond the start in x, it lies at 2058.
    sum_x += (item.tile_x - demo.origin_tile_x) * 2048.0 + item.x;
    sum_z += (item.tile_z - demo.origin_tile_z) * 2048.0 + item.z;
    ++count;
  }
  // Fatal, because the means below divide by this 2.
  ASSERT_EQ(count, 2);
  const auto stations = probe.lines("stations");
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0], "stations 1");
  EXPECT_EQ(stations[1], "2 " + fixed3(sum_x / 2) + ' ' + fixed3(sum_z / 2) + " Demo Halt");
  EXPECT_EQ(probe.lines("places"),
            (std::vector<std::string>{"places 2", "platform 21 200.000 Demo Halt (Demo Halt Up)",
                                      "siding 9 85.000 Demo Goods Siding"}));
}

// The train view's own error for a consist it cannot read.
std::string train_view_error(const std::string& consist) {
  // Asks the library itself for the message, so the test compares the probe's answer with the real
  // text and holds no copy of it. The outline is needed for the call and then thrown away.
  const DemoNetwork demo;
  viewer::TrainView view(demo.vfs, demo.folder, formats::RoutePosition{}, demo.network.get());
  viewer::ConsistOutline outline;
  return view.measure_consist(consist, outline);
}

TEST(PanelProbe, PlacingAndTheSinglePlayMenus) {
  Probe probe("single");
  EXPECT_NE(probe.ask("start Demo_Goods 2 30").find("status placing "), std::string::npos);
  EXPECT_EQ(words(probe.ask("placing"))[9], "0") << "faces backwards away from the dead end";
  // A new `start` replaces the placing that is still pending; no `drop` is needed in between.
  probe.ask("start Demo_Goods 2 300");
  // `rfind(text, 0) == 0` is true only when the line starts with the text; what follows the "-" is
  // left open here and in the like checks below.
  EXPECT_EQ(
      probe.ask("placing").rfind("placing 1 fits 1 node 2 offset 300.000 forward 1 segments 5 into -", 0),
      0u);
  probe.ask("nudge -260");
  // Moving back by 260 would give an offset of 40, but the placing stays at 300.
  EXPECT_EQ(words(probe.ask("placing"))[7], "300.000");
  // Asked before `put`, since the choice is to hold for the train that is put on the track next.
  probe.ask("traffic 0");
  EXPECT_NE(probe.ask("put").find(" put on the track"), std::string::npos);
  const auto trains = probe.lines("trains");
  ASSERT_EQ(trains.size(), 2u);
  // The number is read from the answer and not assumed. In a line of `trains` the first word is
  // this number and the third the count of cars.
  const std::string id = words(trains[1])[0];
  EXPECT_EQ(words(trains[1])[2], "5");
  EXPECT_EQ(probe.ask("drop"), "status placing dropped");
  EXPECT_EQ(probe.ask("placing"), "placing 0");
  const std::string nope = train_view_error("Nope");
  ASSERT_FALSE(nope.empty());
  // A consist that cannot be read begins no placing, which the next request confirms.
  EXPECT_EQ(probe.ask("start Nope 2 300"), "status " + nope);
  EXPECT_EQ(probe.ask("placing"), "placing 0");

  const auto menu = probe.lines("menu train " + id);
  EXPECT_TRUE(has(menu, "item Cancel path [off]"));
  const auto load = std::find(menu.begin(), menu.end(), "sub Load path");
  // `find` gives the end when the row is missing, which makes the distance 0. One check thus
  // covers both a missing row and too few rows after it, before the slice is taken.
  ASSERT_GE(menu.end() - load, 4);
  EXPECT_EQ(std::vector<std::string>(load + 1, load + 4),
            (std::vector<std::string>{"  item Demo_Loop: Through the loop",
                                      "  item Demo_Main: Main line north", "sub Save path as [off]"}))
      << "the route's two paths, by file and display name";
  // Five cars have four gaps between them, so there is one entry fewer than there are cars.
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(),
                          [](const std::string& l) { return l.rfind("  item before car", 0) == 0; }),
            4);

  // The branch is read first so that the test holds from either position: a throw takes 0 to (0 +
  // 1) % 2 = 1, and 1 to 0.
  const std::string branch = words(probe.ask("junction 3"))[2];
  const auto junction = probe.lines("menu junction 3");
  ASSERT_GE(junction.size(), 2u);
  EXPECT_EQ(junction[1], "grey Junction 3: branch " + branch + " of 2");
  EXPECT_EQ(probe.ask("choose Throw"), "status junction 3 thrown");
  EXPECT_EQ(probe.ask("junction 3"), "junction 3 " + std::to_string((std::stoi(branch) + 1) % 2));

  // `menu` sets what the menu is for and `choose` then acts on it, so a `choose` needs a `menu`
  // before it. Entries in a submenu are named by their labels from the top, with " > " between
  // them.
  probe.lines("menu track 4 100");
  EXPECT_EQ(probe.ask("choose Path for the selected train to here"), "status path set: 1 leg(s)");
  probe.lines("menu track 4 50");
  EXPECT_EQ(probe.ask("choose Place waiting point > Place"), "status path set: 1 leg(s)");
  // Changes the time for waiting points placed from now on; the one already on the path keeps its
  // 60 seconds, as the points below show.
  EXPECT_EQ(probe.ask("wait 30"), "ok");
  probe.ask("choose Place waiting point > Place");
  const auto path = words(probe.ask("path"));
  // Six words come before the points: the fifth is the start direction and the sixth the number of
  // points. A point reads as kind, node, offset and waiting time, where 1 is a waiting point and 3
  // the end. Both waiting points lie at 50, in the order they were placed, and go in before the
  // end at 100.
  ASSERT_EQ(path.size(), 9u);
  EXPECT_EQ(path[6], "1:4:50.000:60.000");
  EXPECT_EQ(path[7], "1:4:50.000:30.000");
  EXPECT_EQ(path[8], "3:4:100.000:0.000");
  probe.lines("menu point 0");
  probe.ask("choose Remove point");
  // Three points less the removed one.
  EXPECT_EQ(words(probe.ask("path"))[5], "2");
  EXPECT_EQ(probe.ask("choose No such entry"), "error no entry");
  probe.lines("menu train " + id);
  EXPECT_EQ(probe.ask("choose Stop editing the path").rfind("status ", 0), 0u);

  // Cut the last car off, and put a second consist on the track beyond the train.
  probe.lines("menu train " + id);
  EXPECT_EQ(probe.ask("choose Uncouple cars > before car 5"), "status uncoupled");
  const auto cut = probe.lines("trains");
  ASSERT_EQ(cut.size(), 3u);
  // Starts after the heading, which has just two words, so that the third word exists in the lines
  // it looks at.
  const auto single =
      std::find_if(cut.begin() + 1, cut.end(), [](const std::string& l) { return words(l)[2] == "1"; });
  ASSERT_NE(single, cut.end()) << "one part has the one car";
  const std::string cut_id = words(*single)[0];
  // The train's front stands at 300 on this node and its cars lie behind it, so 450 is clear of
  // both parts.
  probe.ask("start Demo_Goods 2 450");
  EXPECT_NE(probe.ask("put").find(" put on the track"), std::string::npos);

  // The side panel: the rows as drawn (the first train is the driven one, the placed one sleeps
  // until moved), the eight boxes in their order and both help texts last.
  const auto frame = probe.lines("frame");
  const auto rows = std::find(frame.begin(), frame.end(), "Trains");
  // The three rows after the heading are read as one block, which checks their order as well as
  // their text.
  ASSERT_GE(frame.end() - rows, 4);
  EXPECT_EQ(
      std::vector<std::string>(rows + 1, rows + 4),
      (std::vector<std::string>{"demo goods #1  [driven]  0 km/h", "demo goods #1 (cut)  [standing]  0 km/h",
                                "demo goods #2  [STATIC]  0 km/h"}));
  const auto show = std::find(frame.begin(), frame.end(), "--- Show");
  ASSERT_GE(frame.end() - show, 5);
  EXPECT_EQ(std::vector<std::string>(show + 1, show + 5),
            (std::vector<std::string>{"| [x] Signals | [x] Platforms |", "| [x] Sidings | [x] Stations |",
                                      "| [x] Signal names | [ ] Junction numbers |",
                                      "| [ ] Every path | [ ] Electrification |"}));
  // Fatal, as the slice below counts four lines back from the end.
  ASSERT_GE(frame.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(frame.end() - 4, frame.end()),
            (std::vector<std::string>{"Wheel: zoom. Right drag: move. Right click: menu.",
                                      "Left click: select. Double click a train: follow it.",
                                      "Trains: magenta driven, blue traffic (AI), olive standing.",
                                      "Junctions: orange reserved, red occupied."}));

  // The demo has no wire: ticking the box adds the section with its status.
  EXPECT_EQ(probe.ask("click Electrification").rfind("status ", 0), 0u);
  const auto wired = probe.lines("frame");
  // The heading was not searched for before the click, but the box was unticked in the block
  // above. Two lines must be left from here, as the line after the heading is read by index.
  const auto section = std::find(wired.begin(), wired.end(), "--- Electrification");
  ASSERT_GE(wired.end() - section, 2);
  EXPECT_EQ(section[1], "The route is not electrified: electric engines have no voltage.");
  EXPECT_TRUE(has(wired, "| [ ] Every path | [x] Electrification |"));

  const auto before = probe.lines("trains");
  probe.lines("menu train " + cut_id);
  EXPECT_EQ(probe.ask("choose Remove train").rfind("status ", 0), 0u);
  const auto left = probe.lines("trains");
  EXPECT_EQ(left.size(), before.size() - 1);
  // The heading counts trains, and the answer has one line more than that. With three trains there
  // are 4 lines before; removing one leaves 3 lines and the heading "trains 2", which is 4 - 2.
  EXPECT_EQ(left[0], "trains " + std::to_string(before.size() - 2));
  // The counts alone would also fit if another train had gone, so the number is checked too.
  EXPECT_TRUE(std::none_of(left.begin() + 1, left.end(),
                           [&](const std::string& l) { return words(l)[0] == cut_id; }));
}

TEST(PanelProbe, NetworkPlayAsksTheServer) {
  Probe probe("net");
  probe.ask("traffic 0");
  // The train is put on the track before the change to network play, because after it `put` would
  // only ask the server and there would be no train here to open a menu on.
  probe.ask("start Demo_Goods 2 300");
  probe.ask("put");
  const std::string id = words(probe.lines("trains")[1])[0];
  EXPECT_EQ(probe.ask("net"), "ok");
  const auto menu = probe.lines("menu train " + id);
  // The heading and six entries. The fatal check comes first, as the entries are read by index.
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[0], "menu 6");
  EXPECT_EQ(menu[2], "item Jump to train");
  EXPECT_EQ(menu[3], "item Cancel the route [off]");
  EXPECT_EQ(menu[4], "grey a route: pick the train, then right-click the track");
  EXPECT_EQ(menu[5], "item Remove train");
  EXPECT_EQ(menu[6], "grey a driver and a route: in the console's window");
  // In network play a choice changes nothing here: the answer has one line with the action for the
  // server and one with the status, which is why `lines` is used and not `ask`.
  EXPECT_EQ(probe.lines("choose Remove train"),
            (std::vector<std::string>{"action remove_train " + id, "status asked the server to remove it"}));
  const std::string branch = words(probe.ask("junction 3"))[2];
  probe.lines("menu junction 3");
  const auto thrown = probe.lines("choose Throw");
  ASSERT_EQ(thrown.size(), 2u);
  // The action names the branch that is wanted and not just a throw: from branch 0 it ends in 1.
  EXPECT_EQ(thrown[0], "action throw_junction 3 " + std::to_string((std::stoi(branch) + 1) % 2));
  EXPECT_EQ(thrown[1], "status junction 3: asked the server");
  probe.ask("start Demo_Goods 2 400");
  const auto put = probe.lines("put");
  ASSERT_EQ(put.size(), 2u);
  // Compared by its start, because the action goes on with the choices of the form, which this
  // test does not set.
  EXPECT_EQ(put[0].rfind("action place_consist Demo_Goods 2 400.000", 0), 0u) << put[0];
  EXPECT_NE(put[1].find(": asked the server to place it"), std::string::npos);
  // Once the server has been asked, the placing is over without a `drop`.
  EXPECT_EQ(probe.ask("placing"), "placing 0");
}

TEST(PanelProbe, SignalOverridesAndTheSignalWindow) {
  Probe probe("signals");
  const auto heads = words(probe.ask("signal 0"));
  ASSERT_EQ(heads.size(), 3u) << "the demo's first signal has one head";
  // A head is written as name, aspect and a flag for forced, with colons between them. The name is
  // cut out at the first colon and used below to build the expected answers.
  const std::string head = heads[2].substr(0, heads[2].find(':'));
  EXPECT_EQ(heads[2].substr(heads[2].size() - 2), ":0") << "not forced";
  EXPECT_EQ(probe.ask("signal 99"), "error no signal 99");

  const auto menu = probe.lines("menu signal 0");
  // Found by its start, since the rest of the label depends on the head. Cutting 4 characters
  // takes off "sub " and leaves the label as `choose` wants it.
  const auto sub = std::find_if(menu.begin(), menu.end(),
                                [](const std::string& l) { return l.rfind("sub Override ", 0) == 0; });
  ASSERT_NE(sub, menu.end());
  const std::string override_menu = sub->substr(4);
  // With nothing forced there is nothing to clear, so the entry is greyed out.
  EXPECT_TRUE(has(menu, "  item Clear the override [off]"));
  EXPECT_EQ(probe.ask("choose " + override_menu + " > STOP (Red)"), "status override set");
  EXPECT_EQ(probe.ask("signal 0"), "signal 0 " + head + ":STOP:1");
  EXPECT_TRUE(has(probe.lines("menu signal 0"), "  item STOP (Red) [ticked]"));
  // While a head is forced, its submenu carries " (on)" in the label, and the path to an entry
  // must name it in that form.
  EXPECT_EQ(probe.ask("choose " + override_menu + " (on) > Clear the override"), "status override cleared");
  // The head is compared with its state at the start, so the aspect must be back as well as the
  // flag.
  EXPECT_EQ(words(probe.ask("signal 0"))[2], heads[2]);
  // Forcing the mode alone, then handing it back to the script, releases the signal.
  probe.ask("choose " + override_menu + " > SHUNT");
  EXPECT_EQ(probe.ask("choose " + override_menu + " (on) > by the script and the train"),
            "status override cleared");

  // A frame before the click shows that the signal's window is not open from the start, so the
  // texts found later come from the click.
  const auto before = probe.lines("frame");
  EXPECT_TRUE(std::none_of(before.begin(), before.end(),
                           [](const std::string& l) { return l.rfind("Object 0, UiD ", 0) == 0; }));
  // The click sets no status of its own; the answer repeats the last one, from the clearing above.
  EXPECT_EQ(probe.ask("click More..."), "status override cleared");
  const auto frame = probe.lines("frame");
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const std::string& l) {
    return l.rfind("Object 0, UiD ", 0) == 0 && l.ends_with(", shape DemoSignal.s");
  }));
  // The window has a heading for the same head that the `signal` request named.
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(),
                          [&](const std::string& l) { return l.rfind("--- Head " + head + ": ", 0) == 0; }));
}

TEST(PanelProbe, ATrainsSignalsAndItsPathsJunctions) {
  Probe probe("train-signals");
  probe.ask("traffic 0");
  probe.ask("start Demo_Goods 2 300");
  probe.ask("put");
  const std::string id = words(probe.lines("trains")[1])[0];
  // Taken before the choices below, for the line must be absent until one of them is made.
  const auto plain = probe.lines("frame");
  EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const std::string& l) {
    return l.rfind("Signals: ", 0) == 0;
  })) << "no line while the train takes the signals as they are";
  probe.lines("menu train " + id);
  // The two choices do not exclude each other: the aspect is an entry of which one is ticked, and
  // the info signals are a box of their own.
  probe.ask("choose Signals for this train > shunting (SHUNT)");
  probe.ask("choose Signals for this train > obeys info signals");
  const auto menu = probe.lines("menu train " + id);
  // Without "[ticked]", and whole lines are compared, so this shows that the tick has moved away
  // from the default.
  EXPECT_TRUE(has(menu, "  item as the signals are"));
  EXPECT_TRUE(has(menu, "  item shunting (SHUNT) [ticked]"));
  EXPECT_TRUE(has(menu, "  check obeys info signals [ticked]"));
  const auto frame = probe.lines("frame");
  EXPECT_TRUE(has(frame, "Signals: SHUNT, obeys info"));
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(),
                          [](const std::string& l) { return l.rfind("Speed limit ", 0) == 0; }));

  // A path over junction 3 and beyond the loop, which either branch reaches: its pass switches
  // the junction on the path (the branch itself shows in the library's tests).
  EXPECT_FALSE(has(probe.lines("menu junction 3"), "item Switch junction on the path (pass 1)"));
  // The path is set first, because the entry to switch the junction appears only when the selected
  // train's path passes it.
  probe.lines("menu track 7 100");
  EXPECT_EQ(probe.ask("choose Path for the selected train to here"), "status path set: 1 leg(s)");
  EXPECT_TRUE(has(probe.lines("menu junction 3"), "item Switch junction on the path (pass 1)"));
  EXPECT_EQ(probe.ask("choose Switch junction on the path (pass 1)"), "status path set: 1 leg(s)");
  // Switching changes the way and not the goal: the last point is still the end at 100 on node 7.
  EXPECT_EQ(words(probe.ask("path")).back(), "3:7:100.000:0.000");
  // To node 4 only one branch leads: switching it is refused and the path keeps its point.
  probe.lines("menu track 4 100");
  // This takes the place of the end on node 7 and does not extend the path, hence still one leg.
  EXPECT_EQ(probe.ask("choose Place end point"), "status path set: 1 leg(s)");
  probe.lines("menu junction 3");
  // The entry is offered without trying the way first; the refusal comes when it is chosen.
  EXPECT_EQ(probe.ask("choose Switch junction on the path (pass 1)"),
            "status path: no way to point 1 (node 4)");
  EXPECT_EQ(words(probe.ask("path")).back(), "3:4:100.000:0.000");
}

TEST(PanelProbe, TheNewTrainFormShowsInTheMenu) {
  Probe probe("form");
  // Listed before any choice, to show what the form starts with. Two blanks of indent stand for
  // one level of submenu, so the rows with four lie in a submenu of "Put a consist here".
  const auto before = probe.lines("menu track 2 300");
  EXPECT_TRUE(has(before, "  sub Train type"));
  EXPECT_TRUE(has(before, "    item by its cars [ticked]"));
  EXPECT_TRUE(has(before, "  grey (for the speed posts: freight without passenger cars, else passenger)"));
  EXPECT_TRUE(has(before, "    item running [ticked]"));
  probe.ask("choose Put a consist here > Train type > freight");
  probe.ask("choose Put a consist here > State > cold");
  // The menu is asked for again, as the lines in `before` are a copy from before the two choices.
  const auto after = probe.lines("menu track 2 300");
  EXPECT_TRUE(has(after, "    item freight [ticked]"));
  EXPECT_TRUE(has(after, "  grey (for the speed posts, as the dispatcher's train form)"));
  EXPECT_TRUE(has(after, "    item cold [ticked]"));
  // One state is ticked at a time: choosing cold has taken the tick from running.
  EXPECT_FALSE(has(after, "    item running [ticked]"));
}

TEST(PanelProbe, MovingTurningTeleportsAndTheFormsInputs) {
  Probe probe("inputs");
  EXPECT_EQ(probe.ask("teleport"), "teleport 0 0.000 0.000 0");
  // The two numbers are a point on the map, x and then z, with no train or track under it.
  EXPECT_EQ(probe.lines("menu none 10 -20"),
            (std::vector<std::string>{"menu 2", "grey Nothing here", "item Teleport here"}));
  probe.ask("choose Teleport here");
  EXPECT_EQ(probe.ask("teleport"), "teleport 1 10.000 -20.000 0") << "a map point keeps the camera's heading";
  probe.lines("menu junction 3");
  probe.ask("choose Teleport here");
  // The last word tells whether a direction comes with the position: 1 here, 0 for the bare map
  // point above.
  EXPECT_EQ(words(probe.ask("teleport")).back(), "1") << "a track pose gives the direction";

  probe.ask("start Demo_Goods 2 300");
  EXPECT_EQ(probe.ask("move 2 400").rfind("status placing ", 0), 0u);
  const auto moved = words(probe.ask("placing"));
  EXPECT_EQ(moved[7], "400.000");
  EXPECT_EQ(moved[9], "1");
  // Turning keeps the train on the same stretch of track and swaps its ends. The offset is that of
  // the front, so for a train 70 m long it would go from 400 to 330 while the direction becomes 0.
  probe.ask("turn");
  const auto turned = words(probe.ask("placing"));
  EXPECT_EQ(turned[9], "0");
  const double length = 400 - std::stod(turned[7]);
  EXPECT_GT(length, 0) << "the front moves to where the rear was";
  EXPECT_EQ(probe.lines("menu placed"),
            (std::vector<std::string>{"menu 5", "grey demo goods, 5 cars", "item Put it here",
                                      "item Turn around", "check As traffic (AI) [ticked]", "item Drop it"}));
  // The menu's entry does the same as the request, and a second turn brings the front back to
  // where it was.
  EXPECT_EQ(probe.ask("choose Turn around").rfind("status ", 0), 0u);
  EXPECT_EQ(words(probe.ask("placing"))[7], "400.000");

  // The form's choices, as the menu of a track point shows them; out of range is no request.
  EXPECT_EQ(probe.ask("type 2").rfind("status ", 0), 0u);
  EXPECT_EQ(probe.ask("state 2").rfind("status ", 0), 0u);
  EXPECT_EQ(probe.ask("type 4"), "error unknown request type");
  EXPECT_EQ(probe.ask("state 3"), "error unknown request state");
  EXPECT_EQ(probe.ask("filter LIGHT"), "ok");
  const auto form = probe.lines("menu track 2 300");
  EXPECT_TRUE(has(form, "    item freight [ticked]"));
  EXPECT_TRUE(has(form, "    item cold [ticked]"));
  EXPECT_TRUE(has(form, "  item Demo_Light.con"));
  EXPECT_FALSE(has(form, "  item Demo_Goods.con")) << "the filter is matched without case";
  EXPECT_EQ(probe.ask("filter"), "ok");
  // Asked for without a text, `filter` clears the earlier one.
  EXPECT_TRUE(has(probe.lines("menu track 2 300"), "  item Demo_Goods.con")) << "an empty filter shows all";

  // The path's start and the name of "Save path as".
  probe.ask("drop");
  probe.ask("traffic 0");
  probe.ask("start Demo_Goods 2 300");
  probe.ask("put");
  const std::string id = words(probe.lines("trains")[1])[0];
  // The path's requests work on the selected train, so its menu comes first.
  probe.lines("menu train " + id);
  probe.ask("choose Create path");
  EXPECT_EQ(probe.lines("menu start"), (std::vector<std::string>{"menu 1", "item Change start direction"}));
  // Compared with the value read before and not with a fixed one, so the test does not depend on
  // the direction the path starts in.
  const std::string forward = words(probe.ask("path"))[4];
  probe.ask("choose Change start direction");
  EXPECT_NE(words(probe.ask("path"))[4], forward);
  probe.ask("choose Change start direction");
  probe.lines("menu track 4 100");
  EXPECT_EQ(probe.ask("choose Place end point"), "status path set: 1 leg(s)");
  // The name is taken as it comes and is checked when the path is saved, so the refusal shows up
  // there.
  EXPECT_EQ(probe.ask("name ../elsewhere"), "ok");
  probe.lines("menu train " + id);
  EXPECT_EQ(probe.ask("choose Save path as > Save"),
            "status the path's name is a file name, without slashes");
  // Blanks inside a name are allowed; only the start of the answer is compared, as the rest is
  // where the file went.
  EXPECT_EQ(probe.ask("name Demo Goods run"), "ok");
  EXPECT_EQ(probe.ask("choose Save path as > Save").rfind("status saved to ", 0), 0u);
}

TEST(PanelProbe, UsageAndLoadErrors) {
  const std::string exe = test_support::built(TARVELO_PANEL_PROBE_EXE);
  // Started without arguments the probe must end with 2, and its output is thrown away. The quotes
  // keep a path with blanks in one piece, and the empty input makes sure that it cannot wait for
  // requests.
  EXPECT_EQ(test_support::run("'" + exe + "' </dev/null >/dev/null 2>&1"), 2);
  // The order of the redirections matters: the error output first goes to where the normal output
  // leads, which is the captured text, and then the normal output is dropped. The other way round
  // both would be lost.
  const auto missing = test_support::output("'" + exe + "' '" + root().root().string() +
                                            "' NoSuchRoute </dev/null 2>&1 >/dev/null");
  // A route that cannot be loaded ends with 1, apart from the 2 for wrong usage, and with this one
  // line as its error text.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "error track database: No .tdb in ROUTES/NoSuchRoute\n");
}

}  // namespace
}  // namespace tarvelo::tools
