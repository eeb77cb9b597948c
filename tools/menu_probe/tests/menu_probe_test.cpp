// The menu probe as a program: the content lists of the demo, and playing with a stand-in
// simulator and with the real one.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "stand_in_viewer.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/game/game_command.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, so a record that was never written shows up as a failed
// comparison.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file, so a new script leaves nothing of the one before. Empty text still
// creates the file, which go() in PlayTest relies on.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class MenuProbeTest : public ::testing::Test {
 protected:
  // Has to run before probe(), which starts the program that reads this file. The language is
  // fixed because the answers are compared literally.
  void SetUp() override {
    ASSERT_TRUE(demo_.ok());
    write_text(data_ / "Tarvelo/viewer_state.ini",
               "language=en\nupdate_check=0\nroot=" + demo_.root().string() + "\nlauncher_route=Demo\n");
  }
  // The folder is a parameter because the last test uses the real simulator's build folder in
  // place of menu_. marker_ is the answer to "get game_folder" that belongs to this folder.
  std::unique_ptr<test_support::LineSession> probe(const fs::path& folder) {
    marker_ = "game_folder " + folder.string();
    return std::make_unique<test_support::LineSession>(
        test_support::built(TARVELO_MENU_PROBE_EXE), std::vector<std::string>{folder.string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + data_.path().string()}, "get game_folder", marker_);
  }
  // The folder, not the file: it holds viewer_state.ini and also tarvelo.log, where a run's output
  // goes.
  fs::path settings() const { return data_ / "Tarvelo"; }

  demo::ScratchDemoRoot demo_{"menu_probe_tests"};
  test_support::TempDir data_{"menu-data"};
  test_support::TempDir menu_{"menu-folder"};
  std::string marker_;
};

TEST_F(MenuProbeTest, WithoutAFolderItGivesItsUsage) {
  // No arguments are passed, so the probe ends by itself with exit code 2; the request and answer
  // "x" are mere fillers.
  test_support::LineSession session(test_support::built(TARVELO_MENU_PROBE_EXE), {}, {}, "x", "x");
  EXPECT_EQ(session.finish(), 2);
}

TEST_F(MenuProbeTest, TheDemoListsItsContent) {
  auto p = probe(menu_.path());
  // A list comes with a heading that carries its count, so entry 0 of a list is element 1 of the
  // vector.
  EXPECT_EQ(p->lines("routes"), (std::vector<std::string>{"routes 1", "Demo"}));
  EXPECT_EQ(p->lines("consists"), (std::vector<std::string>{"consists 2", "Demo_Goods", "Demo_Light"}));
  const auto paths = p->lines("paths");
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[1], "Demo_Main|Main line north|South End|North End");
  EXPECT_EQ(paths[2].substr(0, 10), "Demo_Loop|");
  const auto activities = p->lines("activities");
  ASSERT_GE(activities.size(), 2u);
  EXPECT_EQ(activities[1], "Demo_Goods|Demo goods run|0");
  EXPECT_EQ(p->ask("get tab"), "tab 0");
  EXPECT_EQ(p->ask("get nosuch"), "error no field nosuch");
  EXPECT_EQ(p->ask("get servers"), "servers ");
  EXPECT_EQ(p->ask("get volume"), "volume 0.500000");
  // No simulator beside this menu: nothing to start.
  EXPECT_EQ(p->ask("command 0"), "command ");
  EXPECT_EQ(p->ask("consist 0"), "ok");
  // A consist is chosen first, so the refusal is about the missing simulator and not about a
  // missing train.
  EXPECT_EQ(p->ask("start 0"), "status tarvelo_viewer is not found next to the menu.");
  // The settings tab's field and its Read button.
  EXPECT_EQ(p->ask("rootedit /nowhere"), "ok");
  EXPECT_EQ(p->ask("read"), "ok");
  EXPECT_EQ(p->lines("routes"), (std::vector<std::string>{"routes 0"}));
  EXPECT_EQ(p->ask("get status_message"),
            "status_message There is no ROUTES folder here: give the RTS folder.");
}

// Consists that cannot be the player's train are marked in the list, and Start refuses them with
// the reason in the player's language, while a consist that runs still starts.
TEST_F(MenuProbeTest, AConsistThatCannotRunIsMarkedAndStartRefusesItWithItsReason) {
  // A single wagon and no engine: the stock exists, yet nothing can pull it.
  write_text(demo_.root() / "TRAINS/CONSISTS/Demo_Wagons.con",
             demo::consist_text("wagons", {{"DemoBoxcar", "DemoBoxcar", false, 1}}));
  // Has an engine, but its second vehicle names stock that the demo lacks, so the refusal is for a
  // different reason than the one above.
  write_text(
      demo_.root() / "TRAINS/CONSISTS/Demo_Missing.con",
      demo::consist_text("missing", {{"DemoLoco", "DemoLoco", true, 1}, {"DemoGone", "DemoGone", false, 2}}));
  // With a simulator in place, a refused start can come only from the consist.
  testing::write_stand_in_viewer(menu_.path(), settings());
  auto p = probe(menu_.path());
  // The list is in name order, which gives the indexes used below: 2 is the consist with missing
  // stock, 3 the one without an engine.
  EXPECT_EQ(p->lines("consists"), (std::vector<std::string>{"consists 4", "Demo_Goods", "Demo_Light",
                                                            "Demo_Missing", "Demo_Wagons"}));
  // Asks for a new frame at each call, so it sees the effect of the latest request, and compares
  // whole lines: the plain "Demo_Goods" would not match a marked one.
  const auto shows = [&](const std::string& line) {
    const std::vector<std::string> frame = p->lines("frame");
    return std::find(frame.begin(), frame.end(), line) != frame.end();
  };
  EXPECT_TRUE(shows("Demo_Wagons  (cannot run)"));
  EXPECT_TRUE(shows("Demo_Missing  (cannot run)"));
  EXPECT_TRUE(shows("Demo_Goods"));

  const std::string no_engine = "The consist cannot run: it has no engine.";
  EXPECT_EQ(p->ask("consist 3"), "ok");
  EXPECT_EQ(p->ask("enabled").substr(0, 8), "start 0 ");
  EXPECT_EQ(p->ask("command 0"), "command ");
  EXPECT_EQ(p->ask("start 0"), "status " + no_engine);
  // Polling with no game running keeps the reason in the status instead of clearing it.
  EXPECT_EQ(p->ask("poll 0"), "phase 0 running 0 status " + no_engine);
  EXPECT_TRUE(shows(no_engine));

  EXPECT_EQ(p->ask("consist 2"), "ok");
  EXPECT_EQ(p->ask("start 0"),
            "status The consist cannot run: its stock is not found: DemoGone/DemoGone.wag.");
  EXPECT_EQ(p->ask("lang ru"), "ok");
  // The start is asked again after the language change, and the same refusal now comes in Russian.
  // The path of the missing file stays as it is.
  EXPECT_EQ(p->ask("start 0"),
            "status Состав не может ехать: не найден его подвижной состав: DemoGone/DemoGone.wag.");
  EXPECT_TRUE(shows("Demo_Missing  (не может ехать)"));
  EXPECT_EQ(p->ask("consist 3"), "ok");
  EXPECT_EQ(p->ask("start 0"), "status Состав не может ехать: в нём нет локомотива.");

  // Flying over the route takes no consist: the one chosen does not stop it.
  EXPECT_EQ(p->ask("set spawn 3"), "ok");
  EXPECT_EQ(p->ask("enabled").substr(0, 8), "start 1 ");
  EXPECT_EQ(p->ask("set spawn 0"), "ok");
  EXPECT_EQ(p->ask("consist 0"), "ok");
  EXPECT_EQ(p->ask("enabled").substr(0, 8), "start 1 ");
}

// Holds for the nick Ivan and the route Demo, so a test that uses it sets that nick and prints
// "status: waiting Demo".
const std::string kWaitingForATrain =
    "phase 2 running 1 status On the server, route Demo. Waiting for a train: the dispatcher assigns one to "
    "Ivan on the console.";

class PlayTest : public MenuProbeTest {
 protected:
  void SetUp() override {
    MenuProbeTest::SetUp();
    testing::write_stand_in_viewer(menu_.path(), settings());
    session_ = probe(menu_.path());
    ask("consist 0");
  }
  void script(const std::string& text) { write_text(menu_ / "script.txt", text); }
  void go(const std::string& name) { write_text(menu_ / name, ""); }
  std::string ask(const std::string& request) { return session_->ask(request); }
  // Polls until the menu shows `expected` or ten seconds pass, and gives the last answer: the
  // stand-in may be slow to print on a loaded machine.
  std::string poll_until(const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string answer = ask("poll 0.2");
    while (answer != expected && std::chrono::steady_clock::now() < deadline) answer = ask("poll 0.2");
    // On a timeout this is the last answer seen, so the caller's comparison shows what the menu
    // really said.
    return answer;
  }
  std::unique_ptr<test_support::LineSession> session_;
};

TEST_F(PlayTest, TheGameGetsItsArgumentsAndTheLogAndNothingElse) {
  // An old log shows that a run starts the file anew: at the end it holds just "hello".
  write_text(settings() / "tarvelo.log", "an old log\n");
  script("print hello\nexit 0\n");
  // Cuts off "command ", which is 8 characters, and leaves the command line as the menu shows it.
  const std::string command = ask("command 0").substr(8);
  EXPECT_EQ(ask("start 0"), "status The game is running. The menu comes back when it is closed.");
  EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status The game is over.");
  std::istringstream record(read_text(menu_ / "record.txt"));
  std::string line;
  std::getline(record, line);
  std::vector<std::string> arguments;
  // Splits the record's first line at the 0x1f separators. For "a", 0x1f, "b" the first cut is at
  // 1 and gives "a"; from 2 no separator is found, so substr takes the rest, "b", and the loop
  // ends after storing it.
  for (std::size_t start = 0;;) {
    const std::size_t cut = line.find('\x1f', start);
    arguments.push_back(line.substr(start, cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  // The shown command is built from the arguments again and compared, so what the player sees is
  // what the program got.
  EXPECT_EQ(game::join_command(arguments), command);
  std::vector<std::string> descriptors;
  while (std::getline(record, line)) descriptors.push_back(line);
  const std::string log = (settings() / "tarvelo.log").string();
  // The game reads from /dev/null and writes both its output and its errors to the log. An exact
  // comparison also proves that no other descriptor of the menu was passed on.
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0=/dev/null", "1=" + log, "2=" + log}));
  EXPECT_EQ(read_text(settings() / "tarvelo.log"), "hello\n");

  script("exit 2\n");
  ask("start 0");
  EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status The game ended with code 2: see tarvelo.log in " +
                                settings().string() + ".");
}

// After a run the menu tells what the run ended with, as its log says: the scenario's end, or
// the last failure line before a failing exit code; and it speaks the language the simulator
// left in the settings.
TEST_F(PlayTest, TheEndOfARunIsToldFromItsLogInTheLanguageTheGameLeft) {
  const std::string folder = settings().string();
  // With exit code 0 the scenario's result decides the text; with another code the last failure
  // line does. In the fourth case "Cannot locate" is told, not the earlier line about a consist.
  // The fifth prints 300 letters e and "rror", which ends in "error" and so counts as a failure;
  // it is cut to 200 characters and dots.
  const struct {
    std::string script, status;
  } cases[] = {
      {"print activity: started at 10:00\nprint activity: completed at 10:01\nexit 0\n",
       "The game is over: the scenario is completed."},
      {"print activity: failed at 10:01\nexit 0\n", "The game is over: the scenario has failed."},
      // A content line that tells of a fault is no end of the run when the run ends well.
      {"print activity: Demo sidings: consist Demo_Missing: consist not found\nexit 0\n",
       "The game is over."},
      {"print loading\nprint activity: x: consist not found\nprint Cannot locate Nope (give an existing "
       "path, or --root with a route name).\nprint status: failed\nexit 2\n",
       "The game ended with code 2: Cannot locate Nope (give an existing path, or --root with a route name). "
       "(see tarvelo.log in " +
           folder + ")."},
      {"print " + std::string(300, 'e') + "rror\nexit 3\n",
       "The game ended with code 3: " + std::string(200, 'e') + "... (see tarvelo.log in " + folder + ")."},
      {"print all well\nexit 4\n", "The game ended with code 4: see tarvelo.log in " + folder + "."},
  };
  // The runs share one session and one log path, so a line left from an earlier run would show up
  // in a later answer.
  for (const auto& c : cases) {
    script(c.script);
    ask("start 0");
    EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status " + c.status) << c.script;
  }
  script("setting language=ru\nprint activity: completed at 10:01\nexit 0\n");
  ask("start 0");
  EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status Игра окончена: сценарий выполнен.");
}

TEST_F(PlayTest, StatusLinesOfANetworkGameShowInTurn) {
  ask("set nick Ivan");
  ask("set address 127.0.0.1:30000");
  // After the first wait come two lines that are no status: one with a capital S, one with no
  // space after the colon. If the menu took "Status: playing", it would show phase 4 instead of
  // waiting. The waits a to d hold each phase until the test has seen it.
  script(
      "print status: connecting\nwait a\nprint Status: playing\nprint status:x\nprint status: waiting "
      "Demo\nwait b\n"
      "print status: loading\nwait c\nprint status: playing\nwait d\nexit 0\n");
  EXPECT_EQ(ask("start 1"), "status Connecting to 127.0.0.1:30000...");
  EXPECT_EQ(ask("poll 0.4"), "phase 1 running 1 status Connecting to 127.0.0.1:30000...");
  go("a");
  EXPECT_EQ(poll_until(kWaitingForATrain), kWaitingForATrain);
  // A second start while the game runs starts nothing.
  ask("start 1");
  go("b");
  const std::string loading =
      "phase 3 running 1 status A train is assigned: loading the world and the route...";
  EXPECT_EQ(poll_until(loading), loading);
  go("c");
  const std::string playing =
      "phase 4 running 1 status In the game on 127.0.0.1:30000. The menu comes back when it is closed.";
  EXPECT_EQ(poll_until(playing), playing);
  go("d");
  EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status The game is over.");
  EXPECT_EQ(read_text(menu_ / "starts.txt"), "start\n");
}

TEST_F(PlayTest, FailureLinesKeepTheirMessagesAfterTheEnd) {
  ask("set nick Ivan");
  struct Case {
    std::string script;
    std::string answer;
  };
  const std::string folder = settings().string();
  // A failure told by a status line gives phase 5 with its own message, whatever the exit code: a
  // timeout with code 9 is still told as a timeout. An unknown word gives the general message, and
  // code 9 with no status line ends in phase 0 like a single game.
  const Case cases[] = {
      {"print status: refused nick\nexit 1\n",
       "phase 5 running 0 status The nick Ivan is in use on the server: choose another."},
      {"print status: refused console\nexit 1\n",
       "phase 5 running 0 status The server refused the login (code console)."},
      {"print status: no-route X\nexit 1\n",
       "phase 5 running 0 status The server plays route X, and it is not in the RTS folder."},
      {"print status: timeout\nexit 9\n", "phase 5 running 0 status No train was assigned in 30 minutes."},
      {"print status: weird\nexit 1\n",
       "phase 5 running 0 status The game could not join the server: see tarvelo.log in " + folder + "."},
      {"exit 9\n", "phase 0 running 0 status The game ended with code 9: see tarvelo.log in " + folder + "."},
      // A line cut inside its word between two reads is read once, whole.
      {"part status: refu\nwait cut\nprint sed full\nexit 1\n",
       "phase 5 running 0 status The server takes no new players."},
  };
  for (const Case& c : cases) {
    // A signal file left in the folder would let "wait cut" pass at once, and the half line would
    // never be seen alone.
    fs::remove(menu_ / "cut");
    script(c.script);
    ask("start 1");
    if (c.script.starts_with("part")) {
      // So far the log ends in "status: refu" with no line end. The menu must not judge it yet, so
      // it still shows the connection.
      EXPECT_EQ(ask("poll 0.5"), "phase 1 running 1 status Connecting to 127.0.0.1...");
      go("cut");
    }
    EXPECT_EQ(ask("poll 10"), c.answer) << c.script;
  }
}

TEST_F(PlayTest, CancelSituationsAndServers) {
  ask("set nick Ivan");
  // Nothing has been started yet, so there is no connection to cancel.
  EXPECT_EQ(ask("cancel"), "error not cancellable");
  script("print status: waiting Demo\nsituation Saved\nwait never\n");
  ask("start 1");
  EXPECT_EQ(poll_until(kWaitingForATrain), kWaitingForATrain);
  // Saved by the game while it runs, listed by a re-listing while the menu polls.
  const std::vector<std::string> saved{"situations 1", "Saved"};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The list is compared before each poll, and the polls give the menu its chance to list again.
  // The check after the loop reports a list that never came.
  while (session_->lines("situations") != saved && std::chrono::steady_clock::now() < deadline)
    ask("poll 0.2");
  EXPECT_EQ(session_->lines("situations"), saved);
  EXPECT_EQ(ask("cancel"), "ok");
  EXPECT_EQ(ask("poll 10"), "phase 0 running 0 status The connection was cancelled.");

  script("exit 0\n");
  for (int i = 1; i <= 9; ++i) {
    ask("set address 10.0.0." + std::to_string(i));
    ask("start 1");
    ask("poll 10");
  }
  // The semicolon separates the servers in the stored list, so an address that contains one is not
  // added: it would read back as two.
  ask("set address a;b");
  ask("start 1");
  ask("poll 10");
  EXPECT_EQ(ask("get servers"),
            "servers 10.0.0.9;10.0.0.8;10.0.0.7;10.0.0.6;10.0.0.5;10.0.0.4;10.0.0.3;10.0.0.2");
}

// The real simulator, as driver, to a port where nothing listens.
TEST_F(MenuProbeTest, TheRealViewerReportsAClosedPort) {
  // Finds a port for the test: binding with port 0 lets the system choose a free one, and
  // getsockname reads its number. listen() is never called and the socket is closed, so a
  // connection there is refused unless another program takes the port meanwhile.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(listener);
  // The port comes in network byte order; without ntohs the text would name another port on a
  // little-endian machine.
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // The real simulator's own folder is given as the menu folder, since the menu starts the program
  // that lies beside it.
  auto p = probe(fs::path(test_support::built(TARVELO_VIEWER_EXE)).parent_path());
  p->ask("set nick tester");
  p->ask("set address " + server);
  EXPECT_EQ(p->ask("start 1"), "status Connecting to " + server + "...");
  EXPECT_EQ(p->ask("poll 60"), "phase 5 running 0 status The server " + server +
                                   " does not answer: check the address and the port.");
}

}  // namespace
}  // namespace tarvelo::tools
