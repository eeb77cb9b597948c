// The track control panel over the demo route's train view: placing consists, path points, the
// context menu in single and network play (through the panel's script), the "Save path as" name
// check, and the canvas's zoom and right drag in a headless ImGui frame.

#include "tarvelo/viewer/panels/track_control_panel.h"
#include "headless_ui.h"
#include "network_builder.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "tarvelo/viewer/shell/panels/window_fit.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "train_view_fixture.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace tarvelo::viewer {
namespace {

using testing::DemoView;

// The folder of the shared demo route, for building paths into TRAINS. The test that adds a
// consist of its own writes it to a copy, since a file added here would be seen by the other
// tests.
std::filesystem::path demo_root_folder() { return testing::demo_root().root(); }

// The expected texts in these tests are the English ones, so language 1 has to be set for as long
// as the panel produces text. The destructor goes back to language 0, not to whatever was set
// before, so nesting two of these would leave the outer one in language 0.
struct English {
  English() { set_language(1); }
  ~English() { set_language(0); }
};

// The member order matters. The language is set before anything can produce text, the panel is
// built from the demo's network and so has to come after demo, and since members are destroyed in
// reverse the panel is gone before that network is.
struct PanelOnDemo : ::testing::Test {
  English english;
  DemoView demo;
  TrackControlPanel panel{*demo.network, formats::RoutePosition{}};

  // Lists the menu for a target without pressing anything. The target stays in the panel's
  // menu_target afterwards, so a following choose() acts on the same thing.
  std::vector<std::string> menu(const TrackControlPanel::Pick& target) { return menu_of(panel, target); }
  // In listing mode the script collects one line per entry: "item " before something that can be
  // pressed, "grey " before plain text, " [off]" after a disabled item, and two leading spaces for
  // entries inside a submenu. Tests compare these lines literally.
  std::vector<std::string> menu_of(TrackControlPanel& on, const TrackControlPanel::Pick& target) {
    on.menu_target = target;
    PanelScript script;
    script.listing = true;
    run(script, on);
    return script.lines;
  }
  // Presses "A > B"; false when there was no such entry or it was disabled.
  bool choose(std::vector<std::string> path) { return choose_on(panel, std::move(path)); }
  // The path names one entry per menu level, so {"Uncouple cars", "before car 5"} opens the
  // submenu and presses the item in it. It acts on whatever menu_target holds, so set that first
  // or call menu() before. True means the entry was pressed, not that its action succeeded; for
  // that, look at status.
  bool choose_on(TrackControlPanel& on, std::vector<std::string> path) {
    PanelScript script;
    script.choose = std::move(path);
    run(script, on);
    return script.pressed;
  }
  void run(PanelScript& script) { run(script, panel); }
  // The script is a local of the caller, so the panel's pointer to it is cleared before the frame
  // ends; left set, a later draw would follow a dangling pointer. The null argument means the menu
  // is drawn without a signal system.
  void run(PanelScript& script, TrackControlPanel& on) {
    ui.frame([&] {
      on.script = &script;
      on.draw_menu(*demo.train_view, nullptr);
      on.script = nullptr;
    });
  }
  // Only the kind is set; the caller fills in the field that goes with it (location, junction or
  // train), the rest keep their defaults.
  static TrackControlPanel::Pick target(TrackControlPanel::PickKind kind) {
    TrackControlPanel::Pick pick;
    pick.kind = kind;
    return pick;
  }
  testing::HeadlessUi ui;
};

// The location is the consist's front, and the cars trail behind it. Facing forward at offset 30
// they would need track below offset 0, so the panel turns the consist round; at 300 there is room
// and forward is kept.
TEST_F(PanelOnDemo, PlacingFacesWhereItFitsAndNudgesNeverLoseTheFit) {
  panel.as_traffic = false;
  panel.start_placing(*demo.train_view, "Demo_Goods", {2, 30, true});
  ASSERT_TRUE(panel.placing.active) << panel.status;
  EXPECT_TRUE(panel.placing.fits);
  EXPECT_FALSE(panel.placing.location.forward) << "the dead end lies behind the forward facing";
  panel.start_placing(*demo.train_view, "Demo_Goods", {2, 300, true});
  EXPECT_TRUE(panel.placing.location.forward);
  const double length = panel.placing.outline.total_length;
  EXPECT_EQ(panel.placing.car_segments.size(), 5u);

  // 300 - 260 = 40 leaves less track behind the front than the consist is long, so the whole move
  // is refused rather than cut short, and the offset stays 300.
  panel.nudge_placing(*demo.train_view, -260);
  EXPECT_DOUBLE_EQ(panel.placing.location.offset, 300) << "a nudge into the dead end is refused";
  // Turning keeps the cars over the same stretch of track, so the old rear end becomes the front:
  // from 300 it moves to 300 - length, facing back. A second turn adds the length again and
  // returns to 300, within rounding.
  panel.turn_placing(*demo.train_view);
  EXPECT_NEAR(panel.placing.location.offset, 300 - length, 1e-6);
  EXPECT_FALSE(panel.placing.location.forward);
  panel.turn_placing(*demo.train_view);
  EXPECT_NEAR(panel.placing.location.offset, 300, 1e-6);

  panel.place_consist(*demo.train_view);
  EXPECT_FALSE(panel.placing.active);
  EXPECT_NE(panel.status.find("put on the track"), std::string::npos) << panel.status;
  // The train placed here stays at offsets 300 - length to 300 and is what the cases below are
  // tested against.
  const auto trains = demo.view->train_summaries();
  ASSERT_EQ(trains.size(), 1u);
  EXPECT_EQ(trains[0].cars, 5u);

  // Over the train: runs into it 20 m ahead of its front, clear of it 80 m ahead.
  const struct {
    // Front offset of the second consist. At 320 its cars reach back to 320 - length, well inside
    // the standing train; at 380 its rear end is still beyond 300, because the consist is shorter
    // than 80 m.
    double offset;
    bool runs_into;
  } ahead[] = {{320, true}, {380, false}};
  for (const auto& a : ahead) {
    panel.start_placing(*demo.train_view, "Demo_Goods", {2, a.offset, true});
    EXPECT_EQ(panel.placing.runs_into.empty(), !a.runs_into) << a.offset;
    if (a.runs_into) {
      EXPECT_EQ(panel.placing.runs_into, trains[0].name);
    }
  }
  panel.drop_placing();
  EXPECT_FALSE(panel.placing.active);
  EXPECT_EQ(panel.status, "placing dropped");
}

// In a window 720 pixels high the panel, 720 high with its title bar below the top, is moved and
// shrunk into the display, its bottom on the screen.
TEST_F(PanelOnDemo, TheWindowFitsADisplay720PixelsHigh) {
  ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
  panel.open = true;
  // Several frames, because ImGui knows a window's real size only once it has been drawn, so the
  // fit can act on it from the following frame on.
  for (int frame = 0; frame < 3; ++frame) {
    ImGui::NewFrame();
    fit_windows_to_display();
    // Only in the first frame: setting the position again later would undo the correction under
    // test. Starting at y = 60 with a height of 720 puts the bottom at 780, 60 pixels below the
    // display.
    if (frame == 0) ImGui::SetNextWindowPos(ImVec2(60, 60));
    panel.draw(*demo.train_view, nullptr);
    ImGui::Render();
  }
  // ImGui builds a window's ID from the part after "###" only, so this finds the panel whatever
  // title is shown before it.
  const ImGuiWindow* window = ImGui::FindWindowByName("###track_control");
  ASSERT_NE(window, nullptr);
  EXPECT_GE(window->Pos.y, 0.0f);
  EXPECT_LE(window->Pos.y + window->Size.y, 720.0f);
  EXPECT_LE(window->Pos.x + window->Size.x, 1280.0f);
}

// Both ways of starting a placement are tried with something that is no consist: by name and
// through the file dialog. In either case the panel has to stay idle and leave a message in
// status.
TEST_F(PanelOnDemo, AConsistThatCannotBeReadStartsNothing) {
  panel.start_placing(*demo.train_view, "Nope", {2, 300, true});
  EXPECT_FALSE(panel.placing.active);
  EXPECT_FALSE(panel.status.empty());
  // "Browse..." given a folder: the train view's error, no placing.
  panel.open_consist_dialog = [&](const std::string&) {
    return std::optional<std::string>((demo_root_folder() / "TRAINS").string());
  };
  TrackControlPanel::Pick track = target(TrackControlPanel::PickKind::track);
  track.location = {2, 300, true};
  panel.menu_target = track;
  // The failed start above left a text in status; without clearing it the check after "Browse..."
  // would pass on the old message.
  panel.status.clear();
  EXPECT_TRUE(choose({"Put a consist here", "Browse..."}));
  EXPECT_FALSE(panel.placing.active);
  EXPECT_FALSE(panel.status.empty());
}

// Here open_consist_dialog is left unset, so "Browse..." opens the panel's own chooser. That one
// answers in a later frame, and until then the panel only notes in consist_browse that an answer
// is due.
TEST_F(PanelOnDemo, BrowseWaitsForTheChoosersAnswer) {
  TrackControlPanel::Pick track = target(TrackControlPanel::PickKind::track);
  track.location = {2, 300, true};
  panel.menu_target = track;
  EXPECT_TRUE(choose({"Put a consist here", "Browse..."}));
  ASSERT_TRUE(panel.consist_browse);
  EXPECT_FALSE(panel.placing.active);
  // Stands in for the user: the queued text and click are taken by the chooser's fields when it is
  // next drawn. The two frames run with an empty queue show that waiting changes nothing.
  QueuedInputs inputs;
  panel.consist_chooser.inputs = &inputs;
  const auto frame = [&] {
    ImGui::NewFrame();
    panel.draw(*demo.train_view, nullptr);
    ImGui::Render();
  };
  frame();
  frame();
  EXPECT_FALSE(panel.placing.active) << "nothing is placed while the chooser is open";
  // The path is queued together with the click on Open, so one frame both fills the field and
  // confirms it.
  inputs.typed.emplace_back("path", (demo_root_folder() / "TRAINS/CONSISTS/Demo_Goods.con").string());
  inputs.clicks.push_back("Open");
  frame();
  EXPECT_FALSE(panel.consist_browse);
  EXPECT_TRUE(panel.placing.active) << panel.status;
  // Node 2 is where the menu was opened, so the place of the right click has survived the frames
  // in between.
  EXPECT_EQ(panel.placing.location.node, 2u);
}

// With 250 cars neither facing has enough track. The placement still becomes active so that it can
// be moved or dropped, but placing and turning are both refused.
TEST_F(PanelOnDemo, AConsistLongerThanTheTrackFitsNowhere) {
  std::vector<testing::ConsistCar> cars;
  for (int i = 0; i < 250; ++i) cars.emplace_back("DemoBoxcar", "DemoBoxcar", false, i + 1);
  // A copy of the route, so the extra consist file does not appear in the consist lists of the
  // other tests.
  const std::filesystem::path root = testing::demo_root().copy("long-goods");
  {
    // The stream lives in its own block so that the file is flushed and closed before the DemoView
    // below reads the folder.
    std::ofstream out(root / "TRAINS" / "CONSISTS" / "Long_Goods.con", std::ios::binary);
    out << testing::consist_text("Long Goods", cars);
  }
  DemoView long_demo(root);
  TrackControlPanel long_panel(*long_demo.network, formats::RoutePosition{});
  long_panel.start_placing(*long_demo.train_view, "Long_Goods", {2, 300, true});
  ASSERT_TRUE(long_panel.placing.active) << long_panel.status;
  EXPECT_FALSE(long_panel.placing.fits);
  EXPECT_TRUE(long_panel.placing.location.forward) << "stays forward when neither way fits";
  EXPECT_FALSE(long_panel.placing.car_segments.empty()) << "the cars that fit are drawn";
  // A refused placement stays active: the user can move it to a longer track instead of starting
  // over.
  long_panel.place_consist(*long_demo.train_view);
  EXPECT_EQ(long_panel.status, "the consist does not fit here: not enough track");
  EXPECT_TRUE(long_panel.placing.active);
  // Turning puts the front where the rear end is now, and that point does not exist while part of
  // the consist has no track under it.
  long_panel.turn_placing(*long_demo.train_view);
  EXPECT_EQ(long_panel.status, "turning needs the whole consist on the track");
}

// The list goes from [wait 20] to [wait 20, end 100], then [wait 20, end 120], then [wait 20, wait
// 60, end 120], the numbers being offsets on node 4. At each step after the first the end point
// stays last, and there is only ever one.
TEST_F(PanelOnDemo, PathPointsKeepTheEndPointLast) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  panel.edit_path(*demo.train_view, train);
  // Adds a point the way the menu does, at menu_target's location. A wait point takes its seconds
  // from panel.wait_seconds at this moment.
  auto add = [&](std::uint8_t kind, double offset) {
    panel.menu_target.location = {4, offset, true};
    panel.add_path_point(*demo.train_view, kind);
  };
  add(simulation::kPointWait, 20);  // the first point is appended whatever its kind
  add(simulation::kPointEnd, 100);
  add(simulation::kPointEnd, 120);  // replaces the end point
  panel.wait_seconds = 30;
  add(simulation::kPointWait, 60);  // lands before the end point
  panel.wait_seconds = 45;          // later changes leave the placed points alone
  const auto& points = panel.edited_path.points;
  // Four points were added, but the second end point took the place of the first, which leaves
  // three.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].kind, simulation::kPointWait);
  // 60 is the panel's wait_seconds before this test touches it; the 30 and 45 set later must not
  // reach back to this point.
  EXPECT_FLOAT_EQ(points[0].wait, 60);
  EXPECT_EQ(points[1].kind, simulation::kPointWait);
  EXPECT_FLOAT_EQ(points[1].wait, 30);
  EXPECT_EQ(points[2].kind, simulation::kPointEnd);
  EXPECT_DOUBLE_EQ(points[2].offset, 120);
  EXPECT_EQ(panel.status, "path set: 1 leg(s)");
}

// The name becomes a file name in the user's paths folder, so separators, drive colons, dot names
// and control characters must be refused before anything is opened for writing.
TEST_F(PanelOnDemo, SavePathAsRefusesNamesThatLeaveTheFolder) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  panel.selected_train = train;
  TrackControlPanel::Pick end = target(TrackControlPanel::PickKind::track);
  end.location = {4, 100, true};
  panel.menu_target = end;
  // Gives the train a path first, so that there is something "Save path as" could write and the
  // refusal is due to the name alone.
  ASSERT_TRUE(choose({"Path for the selected train to here"}));
  panel.editing_path = false;
  TrackControlPanel::Pick pick = target(TrackControlPanel::PickKind::train);
  pick.train = train;
  panel.menu_target = pick;
  const std::filesystem::path folder = demo.view->user_paths_folder();
  for (const std::string name : {"../up", "a/b", "a\\b", "c:d", ".", "..", "tab\there"}) {
    // std::string::copy writes no terminating zero. Filling the buffer first and copying at most
    // size - 1 characters keeps it terminated and removes the rest of a longer name from the round
    // before.
    panel.name_buffer.fill(0);
    name.copy(panel.name_buffer.data(), panel.name_buffer.size() - 1);
    // All the names give the same message, so without this a name that was wrongly accepted could
    // pass on the text left by the one before it.
    panel.status.clear();
    EXPECT_TRUE(choose({"Save path as", "Save"})) << name;
    EXPECT_EQ(panel.status, "the path's name is a file name, without slashes") << name;
  }
  std::error_code ec;
  // The folder may never have been created, which is fine too. is_empty is asked only when it
  // exists, and the error_code overloads report through ec instead of throwing.
  EXPECT_FALSE(std::filesystem::exists(folder, ec) && !std::filesystem::is_empty(folder, ec))
      << "nothing was written";
}

// Setting the panel's actions is what switches it to network play. The menu then shrinks to what
// can be asked of a server, and the panel passes requests on instead of changing its own world.
TEST_F(PanelOnDemo, NetworkPlayOffersOnlyWhatTheServerDoes) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  // Collects the requests in the order they are made, so that the last check can compare both the
  // calls and their arguments.
  std::vector<std::string> asked;
  panel.actions.throw_junction = [&](std::uint32_t node, std::uint32_t branch) {
    asked.push_back("throw " + std::to_string(node) + " " + std::to_string(branch));
  };
  panel.actions.remove_train = [&](std::uint64_t id) { asked.push_back("remove " + std::to_string(id)); };
  panel.actions.cancel_route = [&](std::uint64_t) {};
  // No value means the train has no route, which is why "Cancel the route" is listed as [off]
  // below although its action is set.
  panel.actions.route_left = [](std::uint64_t) -> std::optional<std::pair<float, bool>> {
    return std::nullopt;
  };
  TrackControlPanel::Pick pick = target(TrackControlPanel::PickKind::train);
  pick.train = train;
  const auto entries = menu(pick);
  // Five lines in all. The first, the train's own heading, is left unchecked; the others are
  // compared word for word.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1], "item Jump to train");
  EXPECT_EQ(entries[2], "item Cancel the route [off]");
  EXPECT_EQ(entries[3], "item Remove train");
  EXPECT_EQ(entries[4], "grey a driver and a route: in the console's window");
  EXPECT_TRUE(choose({"Remove train"}));
  EXPECT_EQ(panel.status, "asked the server to remove it");

  const simulation::JunctionState* junction = demo.network->junction(3);
  ASSERT_NE(junction, nullptr);
  // Taken before the throw. The pointer goes on showing the live state, so comparing it with this
  // copy afterwards proves that the local junction did not move.
  const std::uint32_t branch = junction->branch;
  panel.menu_target = target(TrackControlPanel::PickKind::junction);
  panel.menu_target.junction = 3;
  EXPECT_TRUE(choose({"Throw"}));
  EXPECT_EQ(panel.status, "junction 3: asked the server");
  EXPECT_EQ(junction->branch, branch) << "the server throws it, not the panel";
  EXPECT_EQ(asked, (std::vector<std::string>{"remove " + std::to_string(train),
                                             "throw 3 " + std::to_string((branch + 1) % 2)}));
}

// Without any actions set the panel changes the network and the trains itself, so the effect is
// visible as soon as the entry has been pressed.
TEST_F(PanelOnDemo, SinglePlayThrowsJunctionsAndUncouples) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  panel.menu_target = target(TrackControlPanel::PickKind::junction);
  panel.menu_target.junction = 3;
  const std::uint32_t before = demo.network->junction(3)->branch;
  ASSERT_TRUE(choose({"Throw"}));
  EXPECT_EQ(panel.status, "junction 3 thrown");
  // Junction 3 has two branches, so a throw takes 0 to 1 and 1 to 0.
  EXPECT_EQ(demo.network->junction(3)->branch, (before + 1) % 2);
  // Its reservations, by the train's name or, for a holder that is no train, by its id.
  demo.network->request_junction(3, train, 1);
  // 999 is the id of no train, so the menu cannot look up a name; it has to show the number and
  // mark the reservation as gone.
  demo.network->request_junction(3, 999, 0);
  const auto junction = menu(panel.menu_target);
  EXPECT_NE(std::find(junction.begin(), junction.end(),
                      "grey   reserved for " + demo.view->train_summaries()[0].name + ", branch 1"),
            junction.end());
  EXPECT_NE(std::find(junction.begin(), junction.end(), "grey   reserved for train 999, branch 0 (gone)"),
            junction.end());
  demo.network->cancel_request(3, train);
  demo.network->cancel_request(3, 999);

  TrackControlPanel::Pick pick = target(TrackControlPanel::PickKind::train);
  pick.train = train;
  const auto entries = menu(pick);
  // Five cars have four couplings, offered as "before car 2" to "before car 5". rfind with
  // position 0 matches only at the start of the text, so it works as a prefix test.
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& e) { return e.rfind("  item before car ", 0) == 0; }),
            4);
  EXPECT_TRUE(choose({"Uncouple cars", "before car 5"}));
  EXPECT_EQ(panel.status, "uncoupled");
  // A train of five never had a sixth car, and after the cut above the front part has just four.
  // The script finds no such entry, so nothing is pressed and the number of trains stays at two.
  EXPECT_FALSE(choose({"Uncouple cars", "before car 6"})) << "no such coupling";
  EXPECT_EQ(demo.view->train_summaries().size(), 2u);
}

// The same train is drawn awake and then asleep. In the list [STATIC] takes the place of the role,
// while the details keep the role and add the note, so neither text can be derived from the other.
TEST_F(PanelOnDemo, AStaticTrainIsListedAsStatic) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  panel.open = true;
  panel.selected_train = train;
  const std::string name = demo.view->train_summaries()[0].name;
  const std::string role = train_role_text(demo.view->train_summaries()[0].role);
  const struct {
    bool asleep;
    std::string row, details;
  } cases[] = {{false, name + "  [" + role + "]  0 km/h", role + ", 5 cars"},
               {true, name + "  [STATIC]  0 km/h", role + " (STATIC: not simulated until moved), 5 cars"}};
  for (const auto& c : cases) {
    demo.view->train_by_id(train)->set_asleep(c.asleep);
    const std::string text = ui.frame([&] { panel.draw(*demo.train_view, nullptr); });
    // The line break belongs to the search: it makes sure that the row ends after the speed and
    // has nothing else appended.
    EXPECT_NE(text.find(c.row + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.details), std::string::npos) << text;
  }
}

// A throw goes to (branch + 1) modulo the number of branches. A junction with a single pin has no
// branches, so that sum would divide by zero; the throw must still be possible and leave branch 0
// in place.
TEST_F(PanelOnDemo, ThrowCyclesTheBranchesAndAOnePinJunctionHasNone) {
  using simulation::testing::at_end;
  using simulation::testing::at_start;
  // Two separate pieces of track: 1-2-3, where junction 3 splits into 4-6 and 5-7, and node 8
  // ending at junction 9. A junction's first pin is its entry and the others are its branches, so
  // 3 has two and 9 has none.
  simulation::testing::NetworkBuilder b;
  b.straight(1, 100).junction_shape(30, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  b.junction(3, 30, {at_end(2), at_start(4), at_start(5)});
  b.vector_node(4, {1}, {at_end(3), at_start(6)}, 0, 100);
  b.vector_node(5, {1}, {at_end(3), at_start(7)}, 5, 100);
  b.end_node(6, {at_end(4)});
  b.end_node(7, {at_end(5)});
  b.vector_node(8, {1}, {at_start(9)}, 50, 0);
  b.junction(9, 30, {at_start(8)});
  const auto network = b.build();
  // This panel works on the small network, while the menu is still drawn with the demo's train
  // view; only the junction entries are used, and they come from the panel's own network.
  TrackControlPanel points(*network, formats::RoutePosition{});
  const struct {
    std::uint32_t junction;
    std::string line;
    std::vector<std::uint32_t> branches;  // after each throw
  } cases[] = {{3, "grey Junction 3: branch 0 of 2", {1, 0}}, {9, "grey Junction 9: branch 0 of 0", {0, 0}}};
  for (const auto& c : cases) {
    TrackControlPanel::Pick pick = target(TrackControlPanel::PickKind::junction);
    pick.junction = c.junction;
    const auto entries = menu_of(points, pick);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], c.line);
    for (const std::uint32_t branch : c.branches) {
      // Acts on the junction that menu_of left in menu_target. Two throws bring junction 3 back to
      // where it started.
      EXPECT_TRUE(choose_on(points, {"Throw"}));
      EXPECT_EQ(network->junction(c.junction)->branch, branch) << c.junction;
    }
  }
}

// The gap is measured between the rear end of the new consist and the foremost point of the
// standing train, so the test first works out both ends exactly and then tries 1.5 m and 1.7 m, on
// either side of the limit.
TEST_F(PanelOnDemo, APlacedCarRunsIntoATrainCloserThanOnePointSixMetres) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  const simulation::Train* standing = demo.view->train_by_id(train);
  ASSERT_TRUE(standing && standing->front());
  std::vector<std::array<simulation::WorldPose, 2>> poses;
  standing->car_poses(poses);
  ASSERT_FALSE(poses.empty());
  // Node 2 runs straight: an offset along it is the front's plus the way along its heading.
  const simulation::WorldPose front = standing->front()->pose();
  // Turns a world position into an offset on node 2 by projecting its distance from the train's
  // front onto the heading. Heading 0 points along +z, hence sine for x and cosine for z. This
  // holds only on straight track.
  auto offset_of = [&](double x, double z) {
    return standing->front()->offset + (x - front.x) * std::sin(front.heading) +
           (z - front.z) * std::cos(front.heading);
  };
  // The pair holds copies of the first car's two poses, and binding it to a const reference keeps
  // it alive to the end of the test.
  const auto& [a, b] = std::pair(poses[0][0], poses[0][1]);
  // The pose points lie inside the car. Adding this share of their distance at both ends gives 1 +
  // 2 * 0.2142857 = 1.428571 times the distance, so the pose points are 0.7 of the car's length
  // apart.
  const double grow = 0.21428571428571433;  // the car's full length from its pose points
  // Which of the two ends is the leading one depends on how the car stands, so both are extended
  // and the larger offset counts.
  const double reach = std::max(offset_of(a.x + (a.x - b.x) * grow, a.z + (a.z - b.z) * grow),
                                offset_of(b.x + (b.x - a.x) * grow, b.z + (b.z - a.z) * grow));
  panel.start_placing(*demo.train_view, "Demo_Goods", {2, 400, true});
  ASSERT_TRUE(panel.placing.active) << panel.status;
  const auto& outline = panel.placing.outline;
  // Distance from the consist's front to its rear end: where the last car begins plus that car's
  // length. A front at reach + gap + behind therefore leaves exactly the gap between the two
  // trains.
  const double behind = outline.car_offsets.back() + outline.car_lengths.back();
  const struct {
    double gap;
    bool runs_into;
  } cases[] = {{1.5, true}, {1.7, false}};
  for (const auto& c : cases) {
    panel.move_placing(*demo.train_view, {2, reach + c.gap + behind, true});
    // The sum above is right only for a consist trailing back towards the standing train. Had the
    // panel turned it round, the cars would lie on the far side and the gap would mean nothing.
    ASSERT_TRUE(panel.placing.location.forward);
    EXPECT_EQ(!panel.placing.runs_into.empty(), c.runs_into) << c.gap;
  }
}

// The folder is added only where two files share a name: both Goods.con rows carry theirs,
// Light.con does not. The second half checks the upper limit on the number of rows.
TEST_F(PanelOnDemo, ConsistsOfOneNameAreToldApartAndTheListStopsAt300) {
  TrackControlPanel::Pick track = target(TrackControlPanel::PickKind::track);
  track.location = {2, 300, true};
  // Keeps the entries of the consist submenu apart from "Browse..." and cuts off the prefix "
  // item ", which is 7 characters long, so that only the label is left.
  auto rows = [&] {
    std::vector<std::string> out;
    for (const std::string& entry : menu(track))
      if (entry.rfind("  item ", 0) == 0 && entry != "  item Browse...") out.push_back(entry.substr(7));
    return out;
  };
  demo.view->consists.set_files_for_tests(
      {"TRAINS/CONSISTS/Goods.con", "TRAINS/CONSISTS_RTS/Goods.con", "TRAINS/CONSISTS/Light.con"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"Goods.con  (TRAINS/CONSISTS)",
                                              "Goods.con  (TRAINS/CONSISTS_RTS)", "Light.con"}));
  std::vector<std::string> files;
  // The numbers have three digits, so sorting by name gives the order of the numbers too, and the
  // first 300 of 400 files are C000 to C299.
  for (int i = 0; i < 400; ++i) files.push_back(trf("TRAINS/CONSISTS/C%03d.con", i));
  demo.view->consists.set_files_for_tests(std::move(files));
  // The names all end in ".con", so the filter "c" lets the 400 files through and what shortens
  // the list is the limit, not the filter.
  std::string("c").copy(panel.filter_buffer.data(), 1);
  const auto many = rows();
  ASSERT_EQ(many.size(), 300u);
  EXPECT_EQ(many.back(), "C299.con");
}

// When several things lie under the mouse, the pick goes through the kinds in a fixed order, and a
// later kind wins only by being nearer by more than a pixel.
TEST_F(PanelOnDemo, PicksTieToTheEarlierKind) {
  SignalView signals(demo.vfs, demo.folder, formats::RoutePosition{}, *demo.network);
  // The signals load in the background. The wait comes first so that the update after it can take
  // over the finished result; system stays null until then.
  signals.load_task.wait();
  signals.log = stderr;
  signals.update(0.0f, nullptr, {}, glm::vec3(0.0f));
  ASSERT_NE(signals.system, nullptr) << signals.status;
  // No frame is drawn in this test, so the canvas rectangle that to_screen and pick work with has
  // to be set by hand.
  panel.canvas_origin = {0, 0};
  panel.canvas_size = {800, 600};
  // The demo's signal nearest junction 3, 10 pixels from it.
  const auto junction = demo.network->node_position(3);
  ASSERT_TRUE(junction);
  const auto [jx, jz] = panel.map_point(junction->tile_x, junction->tile_z, junction->x, junction->z);
  std::uint32_t nearest = 0;
  double gap = 1e30;
  for (std::uint32_t i = 0; i < signals.system->signals.size(); ++i) {
    const auto& p = signals.system->signals[i].placement;
    const auto [x, z] = panel.map_point(p.tile_x, p.tile_z, p.x, p.z);
    if (std::hypot(x - jx, z - jz) < gap) gap = std::hypot(x - jx, z - jz), nearest = i;
  }
  const auto& place = signals.system->signals[nearest].placement;
  const auto [sx, sz] = panel.map_point(place.tile_x, place.tile_z, place.x, place.z);
  panel.centre_x = jx;
  panel.centre_z = jz;
  // The scale is in pixels per map unit, so 10 / gap puts the signal exactly 10 pixels from the
  // junction, however far apart the two are on the route.
  panel.scale = 10 / gap;
  const auto [ax, ay] = panel.to_screen(jx, jz);
  const auto [bx, by] = panel.to_screen(sx, sz);
  const struct {
    // Pixels from the junction on the line to the signal, which is then 10 minus that away. At 5.0
    // they tie and at 5.4 the signal leads by 0.8, so the junction keeps the pick; at 6.0 the
    // signal is at 4, two pixels nearer, and takes it.
    float from_junction;
    TrackControlPanel::PickKind kind;
  } cases[] = {{5.0f, TrackControlPanel::PickKind::junction},
               {5.4f, TrackControlPanel::PickKind::junction},  // the signal 0.8 px nearer
               {6.0f, TrackControlPanel::PickKind::signal}};
  for (const auto& c : cases) {
    const float t = c.from_junction / 10;
    const auto hit =
        panel.pick(ax + (bx - ax) * t, ay + (by - ay) * t, *demo.train_view, signals.system.get());
    EXPECT_EQ(hit.kind, c.kind) << c.from_junction;
  }

  // A car as far as a junction: trains come first and are one pixel nearer.
  // Standing over the junction: from node 4 back across it onto node 2.
  ASSERT_EQ(demo.view->place_consist("Demo_Goods", {4, 30, true}, kRoleStanding), "");
  const std::uint64_t train = demo.view->train_summaries().back().id;
  // At 0.1 pixels per metre the whole consist, shorter than 80 m, is less than 8 pixels long, so a
  // mouse 5 pixels from the junction has the train and the junction about equally close.
  panel.scale = 0.1;
  const auto on_train = panel.pick(ax + 5, ay, *demo.train_view, signals.system.get());
  EXPECT_EQ(on_train.kind, TrackControlPanel::PickKind::train);
  EXPECT_EQ(on_train.train, train);
  // Nothing within reach: none, with the mouse's map point.
  const auto empty = panel.pick(ax + 300, ay, *demo.train_view, signals.system.get());
  EXPECT_EQ(empty.kind, TrackControlPanel::PickKind::none);
  // 300 pixels at this scale are 3000 map units, so a pick that hits nothing still tells where on
  // the map the mouse was.
  EXPECT_NEAR(empty.map_x, jx + 300 / panel.scale, 1e-6);
}

// One supply type and one substation, number 7. Section 1 has two sources, the second naming a
// substation 99 that is not in the list; section 2 has a single source. Between them they cover
// the choice, the missing name and the section without a choice.
formats::Electrification fed_route() {
  formats::Electrification data;
  data.electrified = data.electrotype_ok = data.electrodb_ok = true;
  data.electrotype.supply_types.push_back({1, "Main 25 kV", 0xFF0000, 25000, 50, 20});
  formats::ElectricSubstation station;
  station.id = 7;
  station.name = "North";
  station.power = 10;
  station.voltage = 27500;
  data.electrotype.substations.push_back(station);
  formats::ElectricSection section;
  section.id = 1;
  section.name = "Through";
  section.sources = {formats::PowerSource{7, 0, 1}, formats::PowerSource{99, 0, 0}};
  data.electrodb.sections.push_back(section);
  formats::ElectricSection single;
  single.id = 2;
  single.name = "Spur";
  single.sources = {formats::PowerSource{7, 0, 1}};
  data.electrodb.sections.push_back(single);
  return data;
}

// The panel reads the electrification from the view whenever it draws, so replacing the object
// halfway through is enough to test the route without section data as well.
TEST_F(PanelOnDemo, TheElectrificationSectionListsSupplySourcesAndLoads) {
  demo.view->electrification = std::make_unique<simulation::Electrification>(fed_route(), demo.network.get());
  // Loads are keyed by substation and phase. 12.5e6 W against a power of 10 MW is 125 percent: the
  // text shows the real numbers while the bar stops at 100%.
  demo.view->electrification->loads[{7, 1}] = simulation::SubstationLoad{7, 1, 12.5e6};
  const std::string text = ui.frame([&] { panel.draw_electrification(*demo.train_view); });
  EXPECT_NE(text.find("Main 25 kV: 25.0 kV AC 50 Hz, drop 20 V/km"), std::string::npos) << text;
  EXPECT_NE(text.find("Through"), std::string::npos) << "a section with two sources gets its choice";
  EXPECT_EQ(text.find("Spur"), std::string::npos) << "a single source has none";
  EXPECT_NE(text.find("North, phase 1: 12.50 MW of 10.0 MW"), std::string::npos) << text;
  EXPECT_NE(text.find("100%"), std::string::npos) << "an overload fills the bar";
  // The arguments are the section's index and the index of a source within it, both from 0, not
  // the ids from the data. Source -1 means that nobody has chosen one by hand.
  EXPECT_EQ(panel.source_label(0, -1, *demo.train_view), "by the sources' Active flags");
  EXPECT_EQ(panel.source_label(0, 0, *demo.train_view), "North (27.5 kV)");
  EXPECT_EQ(panel.source_label(0, 1, *demo.train_view), "#99") << "a missing substation by its id";

  formats::Electrification one = fed_route();
  // Clearing the flag and the sections leaves the supply type as the only information, and the
  // panel then describes it as valid for the whole route.
  one.electrodb_ok = false;
  one.electrodb.sections.clear();
  demo.view->electrification = std::make_unique<simulation::Electrification>(one, demo.network.get());
  const std::string alone = ui.frame([&] { panel.draw_electrification(*demo.train_view); });
  EXPECT_NE(alone.find("No .electrodb: Main 25 kV everywhere (25000 V, 50 Hz)."), std::string::npos) << alone;
  EXPECT_EQ(alone.find("kV AC"), std::string::npos) << "the supply types are not listed";
}

// One frame of the canvas in a window of its own, the mouse and buttons as given.
struct Mouse {
  ImVec2 at;
  bool right = false;
  float wheel = 0;
};

// With `text`, the texts the frame logged (the hover tooltip's among them).
void canvas_frame(testing::HeadlessUi&, TrackControlPanel& panel, TrainView& view, const Mouse& mouse,
                  simulation::SignalSystem* signals = nullptr, std::string* text = nullptr) {
  ImGuiIO& io = ImGui::GetIO();
  // By default ImGui spreads events that arrive together over several frames. With that on, a move
  // and a press given here could take effect one frame apart and the tests that count frames would
  // go wrong.
  io.ConfigInputTrickleEventQueue = false;  // every event lands in this frame
  io.AddMousePosEvent(mouse.at.x, mouse.at.y);
  io.AddMouseButtonEvent(ImGuiMouseButton_Right, mouse.right);
  if (mouse.wheel != 0) io.AddMouseWheelEvent(0, mouse.wheel);
  // Takes in the events queued above, so they must be added before it. The fixed window position
  // and size keep the canvas in the same place in all frames, and NoMove stops a drag on the map
  // from moving the window.
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 600));
  ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
  if (text) ImGui::LogToBuffer();
  panel.draw_canvas(view, signals);
  if (text) {
    *text = GImGui->LogBuffer.c_str();
    // Ending the log empties its buffer, so the text has to be copied out before this.
    ImGui::LogFinish();
  }
  ImGui::End();
  ImGui::Render();
}

// Whether the last frame drew anything in this exact colour.
bool drawn_in(ImU32 colour) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data && i < data->CmdListsCount; ++i)
    for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
      if (v.col == colour) return true;
  return false;
}

// Whether the last frame drew in this exact colour within `radius` pixels of a point.
bool drawn_near(ImU32 colour, float x, float y, float radius) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data && i < data->CmdListsCount; ++i)
    for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
      if (v.col == colour && std::hypot(v.pos.x - x, v.pos.y - y) <= radius) return true;
  return false;
}

// Drops the empty lines that the log puts between items, so that a test can count lines and
// address them by index.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// One wheel step multiplies or divides the scale by 1.25, and at the limits, 20 and 0.002, it
// changes nothing. To hold the point under the mouse the centre has to move: 100 pixels from the
// centre are 100 map units at scale 1 but 80 at 1.25, so it goes 20 units towards the mouse.
TEST_F(PanelOnDemo, ZoomStaysInItsBoundsAndKeepsThePointUnderTheMouse) {
  const struct {
    double scale;
    float wheel;
    double expected;
  } cases[] = {{20, 1, 20}, {0.002, -1, 0.002}, {1, 1, 1.25}};
  for (const auto& c : cases) {
    panel.scale = c.scale;
    panel.centre_x = panel.centre_z = 0;
    // Draws once without the wheel, so that the canvas has its position and size before pick uses
    // them to find the map point.
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(300, 300)});
    const TrackControlPanel::Pick before = panel.pick(300, 250, *demo.train_view, nullptr);
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(300, 250), false, c.wheel});
    EXPECT_DOUBLE_EQ(panel.scale, c.expected);
    const TrackControlPanel::Pick after = panel.pick(300, 250, *demo.train_view, nullptr);
    // The tolerance is divided by the scale and so stays the same in pixels: at 0.002 it allows
    // 5e-4 map units, at 20 just 5e-8.
    EXPECT_NEAR(after.map_x, before.map_x, 1e-6 / c.expected);
    EXPECT_NEAR(after.map_z, before.map_z, 1e-6 / c.expected);
  }
}

// The distance left comes from outside the panel and is drawn by walking along the track in steps,
// so an unbounded value would mean endless work. NaN has its own case because any ordering
// comparison with it is false, which can slip past a simple limit.
TEST_F(PanelOnDemo, TheWayLeftOfARouteIsBoundedByTheNetwork) {
  ASSERT_NE(demo.place("Demo_Goods", 300), 0u);
  // The server's numbers: huge ones walk at most the network's length; others draw nothing.
  for (const float left : {1e30f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -50.0f, 0.0f, 200.0f}) {
    panel.actions.route_left = [left](std::uint64_t) {
      return std::optional<std::pair<float, bool>>({left, false});
    };
    panel.scale = 20;  // the smallest steps
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(300, 300)});
    const ImDrawData* drawn = ImGui::GetDrawData();
    ASSERT_NE(drawn, nullptr);
    // The number of vertices measures how far the walk went; a route drawn far beyond the
    // network's length would pass this mark, or the frame would not finish at all.
    EXPECT_LT(drawn->TotalVtxCount, 2'000'000) << left;
  }
}

// The right button both drags the map and opens the menu. The panel adds up the movement while the
// button is down and decides on release: 3 pixels still count as a click, 4 make it a drag.
TEST_F(PanelOnDemo, ARightClickOpensTheMenuUnlessTheMouseTravelled) {
  for (const float wobble : {3.0f, 4.0f}) {
    // Four frames in order: the mouse arrives, the button goes down, the mouse moves with it held,
    // the button is released. The movement needs a frame of its own to be counted as travel.
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(400, 300)});
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(400, 300), true});
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(400 + wobble, 300), true});
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(400 + wobble, 300), false});
    // With AnyPopupId ImGui ignores the name and asks whether any popup is open. The name alone
    // would not do here, because its ID depends on the current window and the map window has
    // already ended.
    EXPECT_EQ(ImGui::IsPopupOpen("track_control_menu", ImGuiPopupFlags_AnyPopupId), wobble < 4) << wobble;
    EXPECT_FLOAT_EQ(panel.right_drag_travel, wobble);
    // Closes the menu from the first round; left open, it would make the check after the drag
    // fail.
    ImGui::NewFrame();
    ImGui::ClosePopupsExceptModals();
    ImGui::Render();
  }
}

// The colours are compared exactly, so a colour changed in the panel has to be changed here as
// well.
TEST_F(PanelOnDemo, TheMapDrawsPathsJunctionBranchesAndSignalHeads) {
  SignalView signals(demo.vfs, demo.folder, formats::RoutePosition{}, *demo.network);
  signals.log = stderr;
  signals.load_task.wait();
  signals.update(0.0f, nullptr, {}, glm::vec3(0.0f));
  ASSERT_NE(signals.system, nullptr) << signals.status;
  panel.signal_name = [&](std::uint32_t index) { return signals.object_name(index); };
  const std::uint64_t train = demo.place("Demo_Goods", 300, kRoleAi);
  ASSERT_NE(train, 0u);
  panel.selected_train = train;
  panel.menu_target = target(TrackControlPanel::PickKind::track);
  panel.menu_target.location = {4, 100, true};
  ASSERT_TRUE(choose({"Path for the selected train to here"}));
  ASSERT_EQ(panel.status, "path set: 1 leg(s)");
  const auto junction = demo.network->node_position(3);
  ASSERT_TRUE(junction);
  std::tie(panel.centre_x, panel.centre_z) =
      panel.map_point(junction->tile_x, junction->tile_z, junction->x, junction->z);
  const ImU32 path_ahead = IM_COL32(40, 90, 230, 200), edited = IM_COL32(200, 0, 120, 255),
              branch = IM_COL32(0, 200, 0, 255), head_line = IM_COL32(60, 60, 60, 220),
              signal_name = IM_COL32(120, 60, 0, 255);
  // Fine marks give way at small scales.
  const struct {
    double scale;
    bool branch, head_line, name;
  } cases[] = {
      {4, true, true, true}, {1, true, true, false}, {0.3, false, true, false}, {0.1, false, false, false}};
  for (const auto& c : cases) {
    panel.scale = c.scale;
    // The mouse is kept outside the window so that no hover mark or tooltip adds colours of its
    // own.
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(-100, -100)}, signals.system.get());
    EXPECT_TRUE(drawn_in(path_ahead)) << c.scale;
    EXPECT_TRUE(drawn_in(edited)) << c.scale;
    EXPECT_EQ(drawn_in(branch), c.branch) << c.scale;
    EXPECT_EQ(drawn_in(head_line), c.head_line) << c.scale;
    EXPECT_EQ(drawn_in(signal_name), c.name) << c.scale;
  }
  // Once editing is off and no train is selected, neither path colour may appear. The train still
  // has its path, which show_every_path then brings back.
  panel.editing_path = false;
  panel.selected_train = 0;
  panel.scale = 1;
  canvas_frame(ui, panel, *demo.train_view, {ImVec2(-100, -100)}, signals.system.get());
  EXPECT_FALSE(drawn_in(path_ahead)) << "only the selected train's path unless every path is shown";
  EXPECT_FALSE(drawn_in(edited));
  panel.show_every_path = true;
  canvas_frame(ui, panel, *demo.train_view, {ImVec2(-100, -100)}, signals.system.get());
  EXPECT_TRUE(drawn_in(path_ahead));
}

// Both branches of junction 3 lead to node 7, so switching must reroute the path through the other
// side of the loop while its end stays the same, and must not touch the real junction.
TEST_F(PanelOnDemo, SwitchingAJunctionOnThePathTakesItsOtherBranch) {
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  panel.selected_train = train;
  // Beyond the passing loop, which either branch of junction 3 reaches.
  panel.menu_target = target(TrackControlPanel::PickKind::track);
  panel.menu_target.location = {7, 100, true};
  ASSERT_TRUE(choose({"Path for the selected train to here"}));
  ASSERT_EQ(panel.status, "path set: 1 leg(s)");
  // What the traced path does at junction 3, and the nodes it runs over. Branch 99 stands for a
  // path that does not pass the junction facing its branches, and the check for less than 2
  // catches it.
  struct Way {
    std::uint32_t branch = 99;
    std::vector<std::uint32_t> nodes;
  };
  auto way = [&] {
    Way out;
    const simulation::TracedPath* traced = demo.view->traffic_control->runs(train);
    if (!traced) return out;
    for (const simulation::TrackRun& run : traced->runs) {
      // Only a pass from the facing side chooses between the branches; coming from a branch the
      // way on is already fixed, so such passes are skipped.
      for (const simulation::RunPass& pass : run.passes)
        if (pass.node == 3 && pass.facing) out.branch = pass.branch;
      for (const simulation::TrackLeg& leg : run.legs) out.nodes.push_back(leg.node);
    }
    return out;
  };
  const Way before = way();
  ASSERT_LT(before.branch, 2u);
  panel.menu_target = target(TrackControlPanel::PickKind::junction);
  panel.menu_target.junction = 3;
  ASSERT_TRUE(choose({"Switch junction on the path (pass 1)"}));
  EXPECT_EQ(panel.status, "path set: 1 leg(s)");
  const Way after = way();
  EXPECT_EQ(after.branch, (before.branch + 1) % 2);
  // The choice is stored in the path's point, under the junction's number. It therefore belongs to
  // this train's path and survives a new trace.
  EXPECT_EQ(panel.edited_path.points.at(0).branches.at(3), after.branch);
  // Branch 0 of junction 3 leads into node 4, branch 1 into node 5.
  const std::uint32_t taken = after.branch == 0 ? 4 : 5, left = after.branch == 0 ? 5 : 4;
  EXPECT_NE(std::find(after.nodes.begin(), after.nodes.end(), taken), after.nodes.end());
  EXPECT_EQ(std::find(after.nodes.begin(), after.nodes.end(), left), after.nodes.end());
  EXPECT_EQ(demo.network->junction(3)->branch, 0u) << "the path chooses, the junction is not thrown";
}

// Three parts on one panel: the wire's colours and a change of feed, the disc of a waiting point,
// and the tooltip of a signal. Each part switches off or deselects what it showed before the next
// begins.
TEST_F(PanelOnDemo, TheMapDrawsTheWireTheStopsOfAPathAndASignalsTooltip) {
  // Node 2 under a section fed from either of two substations of their own colours; node 4 a
  // dead wire. The cache keeps sections, so a changed feed shows in the next frame.
  formats::Electrification wire;
  wire.electrified = wire.electrotype_ok = wire.electrodb_ok = true;
  wire.electrotype.supply_types = {{1, "Main", 0x123456, 25000, 50, 20}, {2, "Other", 0x654321, 3000, 0, 20}};
  // Substation 7 gets supply type 1 and substation 8 type 2, so the colour of the wire tells which
  // of the two feeds it. Just 7 is marked active, which makes it the feed as long as nothing is
  // chosen by hand.
  for (const std::uint32_t id : {7u, 8u}) {
    formats::ElectricSubstation station;
    station.id = id;
    station.supply_type = id - 6;
    station.name = "Substation " + std::to_string(id);
    wire.electrotype.substations.push_back(station);
  }
  formats::ElectricSection section;
  section.id = 1;
  section.name = "Line";
  for (const std::uint32_t id : {7u, 8u}) {
    formats::PowerSource source;
    source.substation = id;
    source.active = id == 7 ? 1 : 0;
    section.sources.push_back(source);
  }
  wire.electrodb.sections.push_back(section);
  const formats::CatenarySpan whole{0, 0, -1, 0, 0};
  // The mark's first number is the section's id: node 2 belongs to section 1, while node 4 has 0,
  // which is no section, and so its wire has no supply and is drawn grey.
  wire.electrodb.nodes.push_back({2, {formats::ElectricityMark{1, 0, 0}}, {whole}});
  wire.electrodb.nodes.push_back({4, {formats::ElectricityMark{0, 0, 0}}, {whole}});
  demo.view->electrification = std::make_unique<simulation::Electrification>(wire, demo.network.get());
  const auto junction = demo.network->node_position(3);
  ASSERT_TRUE(junction);
  std::tie(panel.centre_x, panel.centre_z) =
      panel.map_point(junction->tile_x, junction->tile_z, junction->x, junction->z);
  panel.scale = 1;
  // The supply type's colour is packed as 0xRRGGBB, so 0x123456 becomes red 0x12, green 0x34, blue
  // 0x56, drawn opaque.
  const ImU32 main = IM_COL32(0x12, 0x34, 0x56, 255), other = IM_COL32(0x65, 0x43, 0x21, 255),
              dead = IM_COL32(150, 150, 150, 255);
  const Mouse away{ImVec2(-100, -100)};
  canvas_frame(ui, panel, *demo.train_view, away);
  EXPECT_FALSE(drawn_in(main) || drawn_in(dead)) << "the overlay waits for its box";
  panel.show_electrification = true;
  canvas_frame(ui, panel, *demo.train_view, away);
  EXPECT_TRUE(drawn_in(main));
  EXPECT_TRUE(drawn_in(dead));
  EXPECT_FALSE(drawn_in(other));
  // Section index 0, source index 1, which is substation 8. The wire must change colour in the
  // very next frame, so the feed may not be part of what the drawing caches.
  demo.view->electrification->set_section_feed(0, 1);
  canvas_frame(ui, panel, *demo.train_view, away);
  EXPECT_TRUE(drawn_in(other));
  EXPECT_FALSE(drawn_in(main));
  panel.show_electrification = false;

  // A waiting point on the selected train's path: a white disc with its letter where it stands.
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  panel.selected_train = train;
  panel.menu_target = target(TrackControlPanel::PickKind::track);
  panel.menu_target.location = {4, 100, true};
  ASSERT_TRUE(choose({"Path for the selected train to here"}));
  const auto stop = demo.network->location_at(4, 50);
  ASSERT_TRUE(stop);
  const ImU32 disc = IM_COL32(255, 255, 255, 230), letter = IM_COL32(20, 20, 160, 255);
  auto at_stop = [&] {
    const auto [x, z] = panel.map_point(stop->tile_x, stop->tile_z, stop->x, stop->z);
    return panel.to_screen(x, z);
  };
  canvas_frame(ui, panel, *demo.train_view, away);
  const auto [sx, sy] = at_stop();
  // Checked before the wait point exists, so that the disc found afterwards can come only from
  // that point. The centre and scale do not change in between, and the position computed here
  // stays valid.
  EXPECT_FALSE(drawn_near(disc, sx, sy, 7));
  // Offset 50 lies before the path's end at 100 on the same node, so the path keeps its single
  // leg.
  panel.menu_target.location = {4, 50, true};
  panel.add_path_point(*demo.train_view, simulation::kPointWait);
  ASSERT_EQ(panel.status, "path set: 1 leg(s)");
  canvas_frame(ui, panel, *demo.train_view, away);
  EXPECT_TRUE(drawn_near(disc, sx, sy, 7));
  EXPECT_TRUE(drawn_near(letter, sx, sy, 14));
  panel.editing_path = false;
  panel.selected_train = 0;

  // Hovering a signal's marker: its name and one line per head, unless the map is too small.
  SignalView signals(demo.vfs, demo.folder, formats::RoutePosition{}, *demo.network);
  signals.log = stderr;
  signals.load_task.wait();
  signals.update(0.0f, nullptr, {}, glm::vec3(0.0f));
  ASSERT_NE(signals.system, nullptr) << signals.status;
  const simulation::SignalObject& object = signals.system->signals.at(0);
  ASSERT_FALSE(signals.object_name(0).empty());
  // Puts the signal in the middle of the canvas, so that its marker stays under the same screen
  // point at all the scales tried.
  std::tie(panel.centre_x, panel.centre_z) = panel.map_point(object.placement.tile_x, object.placement.tile_z,
                                                             object.placement.x, object.placement.z);
  const struct {
    double scale;
    bool named;
    std::string title;  // empty: no tooltip
  } cases[] = {
      {1, true, "Signal " + signals.object_name(0)}, {1, false, "Signal 0 (no name)"}, {0.1, true, ""}};
  for (const auto& c : cases) {
    panel.scale = c.scale;
    // The callback is removed for each case, so the unnamed one really has no name to ask for and
    // falls back to the signal's index.
    panel.signal_name = nullptr;
    if (c.named) panel.signal_name = [&](std::uint32_t index) { return signals.object_name(index); };
    // A frame with the mouse away applies the new scale and ends the hover of the case before.
    // Then the mouse rests on the marker for two frames and the text is taken from the second.
    canvas_frame(ui, panel, *demo.train_view, away, signals.system.get());
    const auto [mx, my] = panel.to_screen(panel.centre_x, panel.centre_z);
    std::string text;
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(mx, my)}, signals.system.get());
    canvas_frame(ui, panel, *demo.train_view, {ImVec2(mx, my)}, signals.system.get(), &text);
    const auto lines = lines_of(text);
    if (c.title.empty()) {
      EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Signal ", 0) == 0;
      })) << text;
      continue;
    }
    // One line for the title and one per head, so a signal with two heads gives three lines.
    ASSERT_EQ(lines.size(), 1 + object.heads.size()) << text;
    EXPECT_EQ(lines[0], c.title);
    for (std::size_t h = 0; h < object.heads.size(); ++h) {
      const simulation::SignalHead& head = signals.system->heads[object.heads[h]];
      // A head whose type is not known has a null pointer here, and the tooltip shows "?" in place
      // of the name.
      const std::string type = head.type ? head.type->display_name : "?";
      EXPECT_EQ(lines[1 + h].rfind(type + ": ", 0), 0u) << lines[1 + h];
    }
  }
}

}  // namespace
}  // namespace tarvelo::viewer
