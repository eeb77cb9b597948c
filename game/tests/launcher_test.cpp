// The menu's state over real settings files and RTS folders: settings, scan, command lines and
// status lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "menu_fixture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/rts_scan.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {
namespace {

using testing::reset_settings;
using testing::set;
using testing::write_file;

// Runs while the program's globals are set up, before the first test, so that the tests read and
// write settings in a scratch folder and not in the user's own. The last argument of setenv
// replaces a value already there.
const bool settings_home_set = [] {
  ::setenv("XDG_DATA_HOME", testing::settings_home().path().c_str(), 1);
  return true;
}();

// Each test starts from a cleared settings file and an existing but empty menu folder. English is
// set because the expected messages are written in it.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    set("language", "en");
  }
  // The launcher takes its values from the settings file while it is constructed, so a test has to
  // write its settings before it calls this.
  std::unique_ptr<Launcher> menu() { return std::make_unique<Launcher>(menu_folder_.path()); }
  test_support::TempDir menu_folder_{"menu-folder"};
};

TEST_F(LauncherTest, AnEmptySettingsFileGivesTheDefaults) {
  const auto launcher = menu();
  const Launcher::State& s = launcher->state();
  // Minutes since midnight: 720 is 12 x 60, noon.
  EXPECT_EQ(s.time_minutes, 720);
  EXPECT_EQ(s.season, 1);
  EXPECT_EQ(s.weather, 0);
  EXPECT_EQ(s.start_mode, 0);
  EXPECT_EQ(s.spawn, 0);
  EXPECT_TRUE(s.sound);
  EXPECT_FLOAT_EQ(s.volume, 0.5f);
  EXPECT_TRUE(s.vsync);
  EXPECT_EQ(s.fps_limit, 0);
  EXPECT_EQ(s.window_mode, 0);
  EXPECT_EQ(launcher->address_text(), "127.0.0.1");
  EXPECT_EQ(launcher->nick_text(), "");
  EXPECT_TRUE(s.servers.empty());
  EXPECT_EQ(s.net_spawn, 1);
  EXPECT_EQ(s.role, 0);
  EXPECT_TRUE(s.update_check);
  // No RTS folder anywhere: the settings tab, where it is given.
  EXPECT_EQ(s.vfs, nullptr);
  // The scan found no installation, so there are no files to read and vfs stays null.
  EXPECT_EQ(s.tab, tab_settings);
  EXPECT_EQ(s.status_message, "There is no ROUTES folder here: give the RTS folder.");
}

TEST_F(LauncherTest, ValuesAreClampedAndWordsTakenExactly) {
  struct Case {
    const char* key;
    const char* value;
    // Gives each field as a double so that whole numbers, fractions and switches fit in one table;
    // true becomes 1 and false 0.
    std::function<double(const Launcher::State&)> field;
    double expected;
  };
  // Times are held between 0 and 1439, the last minute of a day. A frame limit of 10 is raised to
  // 30, but 900 becomes 0 and is not cut to a highest value. Words have to match in case too:
  // "Dispatcher" is unknown and leaves role 0.
  const Case cases[] = {
      {"launcher_time", "2000", [](const auto& s) { return s.time_minutes; }, 1439},
      {"launcher_time", "-5", [](const auto& s) { return s.time_minutes; }, 0},
      {"launcher_season", "-3", [](const auto& s) { return s.season; }, 0},
      {"volume", "7", [](const auto& s) { return s.volume; }, 1},
      {"launcher_spawn", "9", [](const auto& s) { return s.spawn; }, 3},
      {"fps_limit", "10", [](const auto& s) { return s.fps_limit; }, 30},
      {"fps_limit", "900", [](const auto& s) { return s.fps_limit; }, 0},
      {"window_mode", "borderless", [](const auto& s) { return s.window_mode; }, 1},
      {"mp_spawn", "car", [](const auto& s) { return s.net_spawn; }, 1},
      {"mp_spawn", "cab", [](const auto& s) { return s.net_spawn; }, 0},
      {"mp_role", "dispatcher", [](const auto& s) { return s.role; }, 1},
      {"mp_role", "Dispatcher", [](const auto& s) { return s.role; }, 0},
      {"launcher_sound", "0", [](const auto& s) { return s.sound; }, 0},
      {"update_check", "0", [](const auto& s) { return s.update_check; }, 0},
  };
  for (const Case& c : cases) {
    // Clears the row before, so that each value is tested alone.
    reset_settings();
    set(c.key, c.value);
    // The launcher is a temporary, but it lives until the end of this whole statement, so the
    // state handed to the function is still valid.
    EXPECT_DOUBLE_EQ(c.field(menu()->state()), c.expected) << c.key << "=" << c.value;
  }
  // The tab is read once the RTS folder is known: with none, the settings tab wins.
  reset_settings();
  set("mp_servers", "a ; ; b;  ");
  set("mp_nick", std::string(70, 'n'));
  const auto launcher = menu();
  // The list is split at semicolons and trimmed, and blank entries are dropped, so four pieces
  // leave two servers.
  EXPECT_EQ(launcher->state().servers, (std::vector<std::string>{"a", "b"}));
  // A saved nick is cut to 63 characters here, not refused; the shorter limit for joining a server
  // is tested with the network command.
  EXPECT_EQ(launcher->nick_text(), std::string(63, 'n'));
}

// Routes, consists and activities from a small installation beside the demo.
class ScanTest : public LauncherTest {
 protected:
  // The base class goes first because it clears the settings file, which would otherwise lose the
  // root set at the end.
  void SetUp() override {
    LauncherTest::SetUp();
    ASSERT_TRUE(demo_.ok());
    // The space in the name is on purpose: it makes the command tests show that the root is
    // quoted.
    root_ = demo_.copy("scan root");
    // One name in lower case and one in upper case show the order of the routes, and the .TRK file
    // shows that the extension's case does not matter.
    write_file(root_ / "ROUTES/b/b.trk");
    write_file(root_ / "ROUTES/C/c.TRK");
    // A folder without a track file must not be listed as a route.
    write_file(root_ / "ROUTES/no_track/readme.txt");
    // Consists in sub-folders are listed as well, by file name alone: this one becomes "Extra".
    write_file(root_ / "TRAINS/CONSISTS/sub/Extra.con");
    // The same consist as Demo_Goods but for its case, so the two have to become one entry.
    write_file(root_ / "TRAINS/CONSISTS_RTS/demo_goods.CON");
    write_file(root_ / "TRAINS/CONSISTS_RTS/Rts_Only.con");
    const auto act = root_ / "ROUTES/Demo/RTS_ACT";
    // Only the last extension is taken off, so the id is "x.y". The file named just ".act" has no
    // id and must not be listed; otherwise it would sort ahead of Demo_Goods.
    std::filesystem::copy_file(act / "Demo_Goods.act", act / "x.y.act");
    write_file(act / ".act", "");
    set("root", root_.string());
  }
  demo::ScratchDemoRoot demo_{"game_tests"};
  std::filesystem::path root_;
};

TEST_F(ScanTest, ListsFollowTheirOrderAndCaseRules) {
  set("launcher_route", "DEMO");
  set("launcher_consist", "DEMO_LIGHT");
  set("launcher_path", "demo_loop");
  // The three saved choices differ in case from the names on the disk and are still found.
  const auto launcher = menu();
  const Launcher::State& s = launcher->state();
  EXPECT_EQ(s.routes, (std::vector<std::string>{"b", "C", "Demo"}));
  // CONSISTS is walked first, so its spelling wins over CONSISTS_RTS's.
  EXPECT_EQ(s.consists, (std::vector<std::string>{"Demo_Goods", "Demo_Light", "Extra", "Rts_Only"}));
  // Indexes count in the sorted list: b is 0, C is 1, Demo is 2.
  EXPECT_EQ(s.route_index, 2);
  EXPECT_EQ(s.consist_index, 1);
  // Stops the test at -1, which would otherwise be used as an index in the next line.
  ASSERT_GE(s.path_index, 0);
  EXPECT_EQ(s.paths[s.path_index].name, "Demo_Loop");
  ASSERT_GE(s.activities.size(), 2u);
  EXPECT_EQ(s.activities[0].id, "Demo_Goods");
  EXPECT_EQ(s.activities.back().id, "x.y");
  EXPECT_EQ(s.tab, tab_single);

  // Another route drops the path and activity choices, even where a path of that name exists.
  launcher->choose_activity(0);
  // Index 2 is Demo, the route already in use, so the choices are dropped even when the same route
  // is chosen again.
  launcher->choose_route(2);
  EXPECT_EQ(s.path_index, -1);
  EXPECT_EQ(s.activity_index, -1);
}

// Hundreds of consists are checked on several threads: each check lands on its own consist.
TEST_F(ScanTest, EveryConsistOfALargeListHasItsOwnCheck) {
  std::ifstream goods(root_ / "TRAINS/CONSISTS/Demo_Goods.con", std::ios::binary);
  const std::string runs((std::istreambuf_iterator<char>(goods)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(runs.empty());
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Many_%03d.con", i);
    // Every third file is a copy of a consist that can run and the others are empty. With this
    // pattern a result stored one place off would show up as a mismatch.
    write_file(root_ / "TRAINS/CONSISTS/many" / name, i % 3 == 0 ? runs : std::string());
  }
  const auto launcher = menu();
  // The call has to leave all checks finished, because their results are read straight after it.
  launcher->take_consist_checks(true);
  const Launcher::State& s = launcher->state();
  // The two lists belong together by index, so they must have the same length.
  ASSERT_EQ(s.consist_checks.size(), s.consists.size());
  int seen = 0;
  for (std::size_t i = 0; i < s.consists.size(); ++i) {
    int n = -1;
    // Passes over the demo's other consists. From "Many_007" the number read is 7.
    if (std::sscanf(s.consists[i].c_str(), "Many_%d", &n) != 1) continue;
    ++seen;
    EXPECT_EQ(s.consist_checks[i].can_run(), n % 3 == 0) << s.consists[i];
  }
  // Without this count the test would also pass if none of the new files had been listed.
  EXPECT_EQ(seen, 300);
}

TEST_F(ScanTest, SituationsMatchByteForByteAndFollowTheirName) {
  set("launcher_route", "Demo");
  set("launcher_situation", "morning");
  // Situations are kept by route in the settings folder and not in the RTS folder, so they do not
  // go away with the scratch root. The folder is emptied before the test and removed after it.
  const std::filesystem::path folder = viewer::settings_folder_cached() / "situations/Demo";
  std::filesystem::remove_all(folder);
  write_file(folder / "Morning.situation");
  write_file(folder / "Evening.situation");
  write_file(folder / "notes.txt");
  auto launcher = menu();
  const Launcher::State& s = launcher->state();
  EXPECT_EQ(s.situations, (std::vector<std::string>{"Evening", "Morning"}));
  // The saved "morning" does not match "Morning", unlike the names of routes and consists, where
  // case is ignored.
  EXPECT_EQ(s.situation_index, -1);
  launcher->choose_situation(1);
  write_file(folder / "Afternoon.situation");
  launcher->update_situations();
  ASSERT_EQ(s.situations.size(), 3u);
  // The new file sorts to the front and moves Morning from index 1 to 2. The choice has to follow
  // the name; an index kept at 1 would now mean Evening.
  EXPECT_EQ(s.situations[s.situation_index], "Morning");
  std::filesystem::remove_all(folder);
}

TEST_F(ScanTest, ReadKeepsTheLastFolderWithRoutes) {
  const std::filesystem::path other = menu_folder_ / "other root";
  write_file(other / "ROUTES/r/r.trk");
  auto launcher = menu();
  Launcher::State& s = launcher->state();
  // Shown and scanned, but the saved folder stays the last one that held ROUTES.
  for (const std::filesystem::path& bad : {std::filesystem::path("/nowhere"), root_ / "TRAINS"}) {
    launcher->set_root_edit(bad.string());
    launcher->read_root_edit();
    // The field's folder is taken over even when it is no use, while the setting keeps the root
    // that had routes.
    EXPECT_EQ(s.root, bad);
    EXPECT_EQ(s.vfs, nullptr) << bad;
    EXPECT_EQ(viewer::read_setting("root"), root_.string()) << bad;
  }
  // Set by hand, so that the check below shows that reading a folder with routes clears it.
  s.registry_has_no_root = true;
  // The spaces around the path must be trimmed, or the folder would not be found.
  launcher->set_root_edit(" " + other.string() + " ");
  launcher->read_root_edit();
  EXPECT_EQ(viewer::read_setting("root"), other.string());
  EXPECT_FALSE(s.registry_has_no_root);
  EXPECT_EQ(s.routes, (std::vector<std::string>{"r"}));
  // A second launcher starts from the saved setting, which shows that the new root outlives the
  // first one.
  EXPECT_EQ(menu()->state().root, other);
}

TEST(RtsScan, NamesMatchWithoutAsciiCase) {
  const std::vector<std::string> names = {"MyRoute", "", "other"};
  EXPECT_EQ(index_of_name(names, "MYROUTE"), 0);
  // An empty name is a name like others and finds the empty entry, while a missing one, nullopt,
  // finds nothing.
  EXPECT_EQ(index_of_name(names, ""), 1);
  EXPECT_EQ(index_of_name(names, "none"), -1);
  EXPECT_EQ(index_of_name(names, std::nullopt), -1);
  EXPECT_FALSE(has_routes_folder(""));
}

TEST(RtsScan, TheSearchClimbsFiveParentsAtMost) {
  test_support::TempDir top("rts-search");
  std::filesystem::create_directories(top / "ROUTES");
  std::filesystem::create_directories(top / "a/b/c/d/e/f");
  // From e the way up is d, c, b, a and then the top, five steps. From f it takes six, so the next
  // search gives an empty path.
  EXPECT_EQ(search_rts_folder({top / "a/b/c/d/e"}), top.path());
  EXPECT_EQ(search_rts_folder({top / "a/b/c/d/e/f"}), std::filesystem::path());
  // The starting folders are tried in turn: the first is too deep, and the second reaches the top
  // in one step.
  EXPECT_EQ(search_rts_folder({top / "a/b/c/d/e/f", top / "a"}), top.path());
}

class CommandTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    set("launcher_route", "Demo");
    set("launcher_consist", "Demo_Goods");
    // An empty file in the place of the game's program, beside the menu; the commands below start
    // with its path. It is written before the launcher is made.
    write_file(menu_folder_ / "tarvelo_viewer");
    launcher_ = menu();
    viewer_ = (menu_folder_ / "tarvelo_viewer").string();
  }
  std::string single() const { return launcher_->single_command(); }
  // Made in SetUp and not with the fixture, because the settings and the program's file have to be
  // there first.
  std::unique_ptr<Launcher> launcher_;
  std::string viewer_;
};

TEST_F(CommandTest, SinglePlayerArgumentsFollowTheChoice) {
  // The tests change the state directly; each call of single_command builds the line anew from it.
  Launcher::State& s = launcher_->state();
  // Only the root is quoted, since its path has a space in it.
  const std::string route = viewer_ + " --window --route Demo --root \"" + root_.string() + "\"";
  EXPECT_EQ(single(), route +
                          " --consist Demo_Goods --spawn cab --time 12:00 --season summer --weather clear "
                          "--volume 0.500000");
  // 65 minutes are 1 hour and 5 minutes, written with two digits each as 01:05.
  s.time_minutes = 65;
  s.season = 3;
  s.start_mode = 2;
  // With the sound off, the switch takes the place of the volume; the two are not given together.
  s.sound = false;
  s.vsync = false;
  s.graphics.msaa_samples = 2;
  s.graphics.hdr = true;
  launcher_->choose_path(0);
  EXPECT_EQ(single(), route + " --consist Demo_Goods --path " + s.paths[0].name +
                          " --spawn cab --time 01:05 --season winter --weather clear --start cold --no-sound "
                          "--msaa 2 --no-vsync --hdr");
  s.sound = true;
  s.vsync = true;
  // Back to the default graphics, so the arguments for smoothing and HDR go away again.
  s.graphics = {};
  // A fly-over has no train, whatever consist is chosen.
  s.spawn = spawn_none;
  // The consist, the path and the spawn place all drop out, while the time, season, weather and
  // start mode stay.
  EXPECT_EQ(single(), route + " --time 01:05 --season winter --weather clear --start cold --volume 0.500000");
  launcher_->choose_activity(0);
  // With a scenario the time, season, weather and start mode are left out as well, although the
  // state still holds 01:05, winter and a cold start.
  EXPECT_EQ(single(), route + " --activity Demo_Goods --volume 0.500000");
  // The scenario sets the train, the trip and where the player starts.
  for (const int spawn : {0, 1, 2}) {
    // The spawn place changes in the state but must leave no trace in the command.
    s.spawn = spawn;
    EXPECT_EQ(single(), route + " --activity Demo_Goods --volume 0.500000");
  }
  // No route: not ready.
  launcher_->choose_route(-1);
  EXPECT_EQ(single(), "");
}

TEST_F(CommandTest, NetworkArgumentsNeedAnAddressAndANickOfFifteenCharacters) {
  Launcher::State& s = launcher_->state();
  const std::string head = viewer_ + " --window --mp-connect 10.0.0.2:30000 --mp-nick ";
  const std::string root = " --root \"" + root_.string() + "\"";
  // The spaces around the address are trimmed before it goes into the command.
  launcher_->set_address("  10.0.0.2:30000 ");
  // The limit counts characters and not bytes: these 15 letters take 30 bytes in UTF-8 and are
  // accepted.
  launcher_->set_nick(std::string("Иван") + "Петрович" + "Сид");  // 15 letters
  EXPECT_EQ(launcher_->network_command(), head + "ИванПетровичСид" + root + " --volume 0.500000");
  // Only the cab, 0, is written out; with 1, the default, there is no spawn argument.
  s.net_spawn = 0;
  EXPECT_EQ(launcher_->network_command(), head + "ИванПетровичСид" + root + " --spawn cab --volume 0.500000");
  // A dispatcher drives no train, so the console switch replaces the spawn argument although
  // net_spawn is still 0.
  s.role = role_dispatcher;
  EXPECT_EQ(launcher_->network_command(),
            head + "ИванПетровичСид" + root + " --mp-console --volume 0.500000");
  // One letter more makes 16, and an empty command means the menu is not ready to join.
  launcher_->set_nick("ИванПетровичСидо");
  EXPECT_EQ(launcher_->network_command(), "");
  launcher_->set_nick("a\"b");
  // A quotation mark makes the nick quoted, with a backslash before the mark, so that it stays one
  // argument.
  EXPECT_EQ(launcher_->network_command(), head + "\"a\\\"b\"" + root + " --mp-console --volume 0.500000");
  // Nothing is left after trimming, which counts as no address.
  launcher_->set_address(" \t ");
  EXPECT_EQ(launcher_->network_command(), "");
}

TEST_F(CommandTest, SavingWithoutARouteKeepsTheSavedRoute) {
  launcher_->choose_route(-1);
  // With no route chosen the saved one is left alone, but the path and the situation are written
  // as empty. The other settings are saved as usual.
  launcher_->save_settings();
  EXPECT_EQ(viewer::read_setting("launcher_route"), "Demo");
  EXPECT_EQ(viewer::read_setting("launcher_path"), "");
  EXPECT_EQ(viewer::read_setting("launcher_situation"), "");
  EXPECT_EQ(viewer::read_setting("volume"), "0.500000");
  EXPECT_EQ(viewer::read_setting("mp_role"), "driver");
}

TEST_F(LauncherTest, StatusLinesGiveTheirMessages) {
  const auto launcher = menu();
  Launcher::State& s = launcher->state();
  // The messages name the server and the nick of the running game, which are kept apart from the
  // menu's edit fields.
  s.game_address = "srv:30000";
  s.game_nick = "Ivan";
  const std::string folder = viewer::settings_folder_cached().string();
  struct Case {
    const char* line;
    std::int32_t phase;
    std::string message;
  };
  // Phases 1 to 4 are the steps of joining, and 5 is every way it can end without a game. An
  // unknown refusal shows its code in brackets, an unknown status points to the log, and a route's
  // name is the whole rest of the line, so "Big Line" keeps its space.
  const Case cases[] = {
      {"status: connecting", 1, "Connecting to srv:30000..."},
      {"status: waiting", 2,
       "On the server, route . Waiting for a train: the dispatcher assigns one to Ivan on the console."},
      {"status: loading", 3, "A train is assigned: loading the world and the route..."},
      {"status: playing", 4, "In the game on srv:30000. The menu comes back when it is closed."},
      {"status: unreachable", 5, "The server srv:30000 does not answer: check the address and the port."},
      {"status: refused nick", 5, "The nick Ivan is in use on the server: choose another."},
      {"status: refused full", 5, "The server takes no new players."},
      {"status: refused version", 5, "The server speaks another protocol version (RTS's is 101)."},
      {"status: refused console", 5, "The server refused the login (code console)."},
      {"status: closed", 5, "The server closed the connection."},
      {"status: no-world", 5, "The server did not send the world."},
      {"status: timeout", 5, "No train was assigned in 30 minutes."},
      {"status: no-route Big Line", 5, "The server plays route Big Line, and it is not in the RTS folder."},
      {"status: weird x", 5, "The game could not join the server: see tarvelo.log in " + folder + "."},
  };
  for (const Case& c : cases) {
    // Both are cleared so that the result of the row before cannot pass for this one's.
    s.phase = 0;
    s.status_message.clear();
    launcher->parse_status_line(c.line);
    EXPECT_EQ(s.phase, c.phase) << c.line;
    EXPECT_EQ(s.status_message, c.message) << c.line;
  }
  // The prefix "status: " has to stand at the start of the line, in lower case and with its space.
  // Other lines of the log leave the phase as it was.
  for (const char* ignored : {"Status: playing", "status:playing", "status", "the status: playing"}) {
    s.phase = 0;
    launcher->parse_status_line(ignored);
    EXPECT_EQ(s.phase, 0) << ignored;
  }
}

// A log without line feeds keeps at most 64 KiB pending, and the rest of that line is no status line.
TEST_F(LauncherTest, AnOverlongLogLineIsDroppedWhole) {
  const auto launcher = menu();
  const Launcher::State& s = launcher->state();
  const std::filesystem::path log = viewer::settings_folder_cached() / "tarvelo.log";
  // 5 x 16384 is 81920 bytes, more than the 65536 that may be pending. The status at the end has
  // no line feed before it, so it belongs to the dropped line.
  write_file(log, std::string(5 * 16384, 'x') + "status: timeout\n");
  launcher->read_game_log();
  EXPECT_EQ(s.phase, 0);
  EXPECT_TRUE(s.log_pending.empty());
  // Appended and not rewritten, since the second read goes on from where the first stopped.
  std::ofstream(log, std::ios::app) << "status: loading\nstatus: wai";
  launcher->read_game_log();
  // The whole line counts at once, while the piece without a line feed waits in log_pending for
  // its end to arrive.
  EXPECT_EQ(s.phase, 3);
  EXPECT_EQ(s.log_pending, "status: wai");
}

}  // namespace
}  // namespace tarvelo::game
