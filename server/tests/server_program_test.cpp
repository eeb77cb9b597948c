// tarvelo-server run as a program: its command line, start-up lines and exit codes, and Python
// clients on 127.0.0.1 that log in, flood, break frames and hold connections without a login.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::server {
namespace {

namespace fs = std::filesystem;

// Runs the built server through the shell and judges it by its exit code and its exact words. One
// way starts it directly, with standard input from a file and the two outputs kept apart; the
// other hands it to a Python script, which acts as the clients and prints its checks before the
// server's output. The tests share one scratch installation, and those that need damaged content
// work on a copy of it. Expected texts are written out in full, so a change of wording in the
// server has to be made here too.
struct ServerRun {
  int code = -1;
  std::string out;
  std::string err;
};

class ServerProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new demo::ScratchDemoRoot("server_program_test"); }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  // Checked before each test, so that a failed scratch installation is reported as such and not as
  // odd server output.
  void SetUp() override { ASSERT_TRUE(demo_->ok()); }

  // Standard input comes from the given text (empty: an empty file).
  static ServerRun server(const std::string& args, const std::string& input = "") {
    // Both files are written anew by each run, so the error text has to be read before the next
    // run starts.
    const fs::path in = demo_->folder() / "stdin.txt", err = demo_->folder() / "stderr.txt";
    test_support::write_file(in, input);
    // The arguments go to the shell unquoted, so callers can use quotes and command substitution
    // in them and must quote paths themselves.
    const test_support::Outcome o =
        test_support::output(test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + args +
                             " <" + test_support::quote(in) + " 2>" + test_support::quote(err));
    return {o.code, o.out, test_support::read_file(err)};
  }
  static std::string demo_args(const fs::path& root) {
    // Port 0 lets the system pick a free port, so runs do not collide with each other or with a
    // real server. The space at the end is needed because callers append further options directly.
    return "--root " + test_support::quote(root) + " --route demo --port 0 ";
  }
  // The Python session's checks, all of which must be "ok", and the server's exit 0 (a sanitizer's
  // finding ends it otherwise); the server's output follows them.
  static std::string session(const std::string& scenario, const std::string& options = "",
                             const std::string& script = "server_session.py") {
    const test_support::Outcome o = test_support::output(
        "python3 " + test_support::quote(test_support::source_dir() + "/server/tests/tools/" + script) + " " +
        test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " +
        test_support::quote(demo_->root()) + " " + scenario + " " + options);
    EXPECT_EQ(o.code, 0);
    std::istringstream lines(o.out);
    // The checks end at the marker line; what follows is the server's own output and is not held
    // to the "ok" form.
    for (std::string line; std::getline(lines, line) && line != "--- server";)
      EXPECT_TRUE(line.starts_with("ok ") || line == "exit 0") << scenario << ": " << line << "\n" << o.out;
    // The whole text is returned, checks included, which is why callers can look for the line
    // "exit 0" in it.
    return o.out;
  }

  static demo::ScratchDemoRoot* demo_;
};

demo::ScratchDemoRoot* ServerProgram::demo_ = nullptr;

TEST_F(ServerProgram, RefusedCommandLinesPrintTheUsageAndEndWith2) {
  // 22 is the width of "usage: tarvelo-server ", so the continued options line up under the first
  // one.
  const std::string indent(22, ' ');
  const std::string usage =
      "usage: tarvelo-server --route <folder> [--root <RTS installation>] [--port 800]\n" + indent +
      "[--season spring|summer|autumn|winter] [--weather clear|snow|rain] [--time HH:MM]\n" + indent +
      "[--no-admit] [--run <seconds>] [--command \"<line>\"]... [--dispatcher <nick>]...\n"
      "  --port      800 by default, as the players' simulators expect; a port below 1024 needs\n"
      "              root's privileges on Linux: give 8000 (players then join HOST:8000)\n"
      "  --run       stop after so many seconds (tests); --command runs a console line at start\n"
      "  --dispatcher takes dispatcher consoles: any nick from this computer, from elsewhere\n"
      "              only a nick given with it\n"
      "  players get their trains from the dispatcher at the server's console\n";
  // Among the cases are values just past an edge, such as 24:00, 12:60 and port 65536, and options
  // without their value. The printf substitution is carried out by the shell and yields the single
  // byte 0xFF, which cannot occur in UTF-8 text.
  for (const char* args :
       {"", "demo", "--route", "--route demo --season fall", "--route demo --time 24:00",
        "--route demo --time 12", "--route demo --time 12:", "--route demo --time 12:60",
        "--route demo --time -1:00", "--route demo --time 1:2:3:4", "--route demo --port abc",
        "--route demo --port 65536", "--route demo --run soon", "--route \"\"", "--Route demo",
        "--route demo --dispatcher", "--route demo --dispatcher \"\"",
        "--route demo --dispatcher \"$(printf '\\377')\"", "--route demo --root \"$(printf '\\377')\""}) {
    const ServerRun r = server(args);
    // Code 2 is for a command line that cannot be used; a route that fails to load ends with 1
    // instead. Standard output stays empty, so a script reading it gets no usage text by mistake.
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(r.err, usage) << args;
    EXPECT_EQ(r.out, "") << args;
  }
  // Asked for, the usage is the answer, on standard output.
  for (const char* args : {"--help", "-h", "--route demo --help"}) {
    // The last case shows that --help wins over options that would otherwise start the server.
    const ServerRun r = server(args);
    EXPECT_EQ(r.code, 0) << args;
    EXPECT_EQ(r.out, usage) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

TEST_F(ServerProgram, StartsRunsTheCommandsAndStops) {
  // A repeated option replaces the earlier one, so nosuch does no harm and DEMO is loaded, letter
  // case aside. The time 7:5 is taken as 07:05.
  const ServerRun r =
      server(demo_args(demo_->root()) +
                 "--route nosuch --route DEMO --time 7:5 --command status --command \"say * hi\" --run 0.2",
             "quit\n");
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> l;
  for (std::string s; std::getline(lines, s);) l.push_back(s);
  // An assertion that ends the test, because the lines below are read by index.
  ASSERT_GE(l.size(), 6u) << r.out;
  EXPECT_TRUE(l[0].starts_with("tarvelo server 0.11.0: loading DEMO from ")) << l[0];
  EXPECT_TRUE(
      std::regex_match(l[1], std::regex("route Demo \\(RouteID Demo\\): [0-9]+ track nodes, [0-9]+ track "
                                        "items, [0-9]+ substations, [0-9]+ electrosections; ([0-9]+ signal "
                                        "heads|no signals), [0-9]+ paths; [0-9.e-]+ s")))
      << l[1];
  EXPECT_TRUE(
      std::regex_match(l[2], std::regex("listening on port [0-9]+; type \"help\" for the dispatcher's "
                                        "commands")))
      << l[2];
  // The pattern above would accept port 0 too; the line must name the port that the system really
  // gave.
  EXPECT_NE(l[2], "listening on port 0; type \"help\" for the dispatcher's commands");
  // Both --command lines in the first tick, before the typed one.
  EXPECT_EQ(l[3], "route Demo (Demo), time 07:05:00; players: 0 connected, 0 playing; trains: 0");
  // The reply to the say command: there is no client to hear it.
  EXPECT_EQ(l[4], "error: nobody is connected");
  EXPECT_EQ(l[5], "stopping");
  EXPECT_EQ(l.back(), "server stopped");

  // With no time to run, the program ends before quit prints its "stopping", yet it still closes
  // with its last line.
  const ServerRun zero = server(demo_args(demo_->root()) + "--run 0 --command quit");
  EXPECT_EQ(zero.code, 0);
  EXPECT_EQ(zero.out.find("stopping"), std::string::npos);
  EXPECT_TRUE(zero.out.ends_with("\nserver stopped\n")) << zero.out;
}

TEST_F(ServerProgram, LoadingFailuresAndNotes) {
  // This relies on the later --route replacing the "demo" that demo_args puts in.
  const ServerRun missing = server(demo_args(demo_->root()) + "--route nosuch --run 0");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "error: no route nosuch under " + demo_->root().generic_string() + "/ROUTES\n");

  // Files are removed next, so this works on a copy; the shared installation must stay whole for
  // the other tests.
  const fs::path root = demo_->copy("no-sigcfg");
  for (const auto& e : fs::recursive_directory_iterator(root / "ROUTES"))
    if (e.path().filename() == "sigcfg.dat") fs::remove(e.path());
  const ServerRun bare = server(demo_args(root) + "--run 0");
  // Missing signal configuration is worth a note but does not end the program: the route loads,
  // and its summary line says "no signals".
  EXPECT_EQ(bare.code, 0) << bare.err;
  EXPECT_NE(bare.out.find("\nnote: sigcfg: "), std::string::npos) << bare.out;
  EXPECT_NE(bare.out.find("; the server runs without signals\n"), std::string::npos);
  EXPECT_NE(bare.out.find("electrosections; no signals, "), std::string::npos) << bare.out;

  const fs::path binary = demo_->copy("binary-tile");
  // A compressed binary tile in the place of a text one. Only that tile's signals are lost, and
  // the server still starts and ends with 0.
  tarvelo::test_support::write_file(binary / "ROUTES/Demo/WORLD/w+000000+000001.w",
                                    tarvelo::test_support::compressed_binary_world_tile());
  const ServerRun lost = server(demo_args(binary) + "--run 0");
  EXPECT_EQ(lost.code, 0) << lost.err;
  EXPECT_NE(lost.out.find("\nnote: world tile w+000000+000001.w cannot be read: binary SIMIS file; only text "
                          "files can be read; its signals are not in the game\n"),
            std::string::npos)
      << lost.out;
}

TEST_F(ServerProgram, LoginAnswersRefusalsAndTakeover) {
  const std::string out = session("login");
  // The line "exit 0" comes from the script, after it has seen the server end.
  EXPECT_NE(out.find("\nexit 0\n"), std::string::npos) << out;
  // Log lines carry the time, and name the peer as the dual-stack socket sees it.
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\n[0-9]{2}:[0-9]{2}:[0-9]{2} user Alice \\(1\\) logged in from "
                                        "(::ffff:)?127\\.0\\.0\\.1:[0-9]+\n")))
      << out;
  // Each reason must turn up in the log. Lengths 0 and 16 are the refused neighbours of the
  // nickname lengths that are taken, and a dispatcher console is turned away because this session
  // does not pass --dispatcher.
  for (const char* reason :
       {": refused (not a login)", ": refused (protocol 100)", ": refused (a short login)",
        ": refused (a dispatcher console: not taken yet)", ": refused (a nickname of 0 characters)",
        ": refused (a nickname of 16 characters)",
        ": refused (a nickname with a character that cannot be shown)"})
    EXPECT_NE(out.find(reason), std::string::npos) << reason;
  EXPECT_NE(out.find("\n1 Alice in the menu from "), std::string::npos) << out;
  EXPECT_NE(out.find("; players: 3 connected, 0 playing; trains: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nstopping\n"), std::string::npos);
}

// With --dispatcher: any nick from this machine, only the listed ones from another address.
TEST_F(ServerProgram, DispatcherConsolesAreTakenWithTheOption) {
  // The other script takes no scenario, so both strings are empty and only the script's name
  // differs from the usual call.
  const std::string out = session("", "", "console_admission_session.py");
  EXPECT_NE(out.find("\nexit 0\n"), std::string::npos) << out;
  // That refusal belongs to a server started without the option and must be gone here.
  EXPECT_EQ(out.find(": refused (a dispatcher console: not taken yet)"), std::string::npos) << out;
}

TEST_F(ServerProgram, WinterAndNoAdmit) {
  // The options follow the scenario on the script's command line. The refusal in the log shows
  // that --no-admit got through to the server.
  EXPECT_NE(session("admit", "--season winter --no-admit").find(": refused (no new players)"),
            std::string::npos);
}

TEST_F(ServerProgram, FloodsAndBrokenFramesDropThatClientOnly) {
  // The output is not needed here: session itself reports a failed check or a bad exit code.
  session("flood");
  session("limits");
}

TEST_F(ServerProgram, OneAddressHasEightConnectionsWaitingForTheirLoginAtMost) { session("waiting"); }

TEST_F(ServerProgram, InterruptAndTerminateStopCleanly) {
  for (const char* scenario : {"signal-int", "signal-term"}) {
    // Stopping by a signal has to look like a normal end, with the closing line printed and exit
    // code 0.
    const std::string out = session(scenario);
    EXPECT_NE(out.find("\nexit 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nserver stopped\n"), std::string::npos) << out;
  }
  const std::string taken = session("port-taken");
  EXPECT_NE(taken.find("\nexit 0\n"), std::string::npos) << taken;
}

TEST_F(ServerProgram, DispatcherCommandsOnTheDemo) {
  // The commands are run at the start, so the short time is enough for the whole list.
  std::string args = demo_args(demo_->root()) + "--run 0.2";
  // The list is one continuous story, and moving a line changes later replies. The second add
  // fails because the first train stands at the start of the path. Once train 2 is removed, its id
  // goes to the next train, and "007" becomes number 7. 4294967296 is 2^32, one more than 32 bits
  // hold, and must be refused rather than wrap round to 0. The time is set before the pause, so
  // status still shows 07:05:00, and "Resume" shows that capitals do not matter.
  for (const char* line : {"consists",
                           "paths",
                           "add Demo_Goods Demo_Main",
                           "add Demo_Goods Demo_Main",
                           "signals",
                           "junction 3 5",
                           "junction 2",
                           "place Demo_Light 3 5 forward",
                           "place Demo_Light 99 5 forward",
                           "place Demo_Light 2 -1 forward",
                           "place Demo_Light 2 12.5m forward",
                           "place Demo_Light 2 300 forward",
                           "trains",
                           "remove 2",
                           "place Demo_Light 4 100 back 007",
                           "signal 1 stop",
                           "signal 0 stop",
                           "signal 0 8",
                           "signal 0 Clear_2",
                           "signal 0 auto",
                           "route 1 nosuch",
                           "route 1 cancel",
                           "assign 1 zed",
                           "remove 4294967296",
                           "add Demo_Goods Demo_Main 4294967296",
                           "time 24:00",
                           "time 7:05",
                           "pause",
                           "status",
                           "route 1 \"Demo 2\"",
                           "trains",
                           "Resume",
                           "unassign 9",
                           "frobnicate"})
    args += " --command " + test_support::quote(line);
  const ServerRun r = server(args);
  ASSERT_EQ(r.code, 0) << r.err;
  // Replies stand in the order of the commands, some of them several lines long. The list of
  // trains shows an offset 24.1 m behind the one given to place, seen in the train's direction:
  // 300 - 24.1 = 275.9 when facing forward, 100 + 24.1 = 124.1 when facing back.
  const std::string replies =
      "Demo_Goods\nDemo_Light\n"
      "Demo_Loop  (Through the loop)\nDemo_Main  (Main line north)\n"
      "train 1 (№101) stands at the start of Demo_Main\n"
      "error: occupied by train 1\n"
      "Demo 1\nDemo 2\nDemo 3\n"
      "error: junction 3 has 2 branches\n"
      "error: node 2 is no junction\n"
      "error: no track at node 3, 5.000000 m\n"
      "error: no track at node 99, 5.000000 m\n"
      "error: no track at node 2, -1.000000 m\n"
      "usage: place \"<consist>\" <node> <offset> <forward|back> [number]\n"
      "train 2 (№102) placed at node 2; give it to a player: assign 2 <nick>\n"
      "1 №101 STATIC, 5 cars, stands, node 2 at 19.6 m, 0.0 km/h\n"
      "2 №102 STATIC, 2 cars, stands, node 2 at 275.9 m, 0.0 km/h\n"
      "train 2 removed\n"
      "train 2 (№7) placed at node 4; give it to a player: assign 2 <nick>\n"
      "error: no signal head on item 1\n"
      "signal 0 held at STOP\n"
      "error: unknown aspect 8\n"
      "signal 0 held at CLEAR_2\n"
      "signal 0 runs its script\n"
      "error: no signal named nosuch (see: signals)\n"
      "error: train 1 has no route\n"
      "error: no player zed (they get a train once they have logged in)\n"
      "usage: remove <train>\n"
      "error: the number is a whole number\n"
      "usage: time HH:MM[:SS]\n"
      "time 07:05:00\n"
      "paused\n"
      "route Demo (Demo), time 07:05:00, paused; players: 0 connected, 0 playing; trains: 2\n"
      "train 1's route: 1066 m, 1 junctions (0 thrown), held until its rear has passed them\n"
      "1 №101 STATIC, 5 cars, stands, route holds 1 junctions, node 2 at 19.6 m, 0.0 km/h\n"
      "2 №7 STATIC, 2 cars, stands, node 4 at 124.1 m, 0.0 km/h\n"
      "running\n"
      "error: no train 9\n"
      "unknown command frobnicate (help)\n";
  // The replies are searched as one block, so a line too many between two of them fails the test
  // just as a wrong one does. The start-up and closing lines around the block are left open.
  EXPECT_NE(r.out.find(replies), std::string::npos) << r.out;
}

TEST_F(ServerProgram, PlayersHearTheDispatchersTrains) {
  // The checks on what players receive are made in the script; here only its result and the
  // server's clean exit code count.
  const std::string out = session("dispatcher");
  EXPECT_NE(out.find("\nexit 0\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvelo::server
