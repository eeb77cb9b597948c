// tarvelo_game --print-command: the summary and the two command lines that the saved settings give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "menu_fixture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::game {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Each test gets its own copy of the demo RTS folder and its own data folder. The menu runs as a
// child process whose XDG_DATA_HOME is that data folder, so what a test expects follows from the
// settings it wrote.
class PrintCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs on a copy that was not
    // made.
    ASSERT_TRUE(demo_.ok());
    rts_ = demo_.copy("My RTS");
    // Runs started two levels down have to climb to the parents to find the root.
    fs::create_directories(rts_ / "deep/er");
  }
  // The three lines of a run from `folder` with these settings.
  std::vector<std::string> print(const std::map<std::string, std::string>& settings, const fs::path& folder,
                                 const std::string& program = "") {
    // The language is fixed because the expected messages are English. The text is built afresh at
    // each call, so in the case loops one case's settings do not reach the next.
    std::string text = "language=en\nupdate_check=0\n";
    for (const auto& [key, value] : settings) text += key + "=" + value + "\n";
    write_file(data_ / "Tarvelo/viewer_state.ini", text);
    const fs::path err = data_ / "stderr.txt";
    // env -C moves the child alone, and the test process keeps its own working folder. Standard
    // error goes to a file, which leaves just the printed lines in result.out.
    const auto result = test_support::output("env -C " + test_support::quote(folder) +
                                             " XDG_DATA_HOME=" + test_support::quote(data_.path()) + " " +
                                             test_support::quote(program.empty() ? menu_ : program) +
                                             " --print-command 2>" + test_support::quote(err));
    code_ = result.code;
    err_ = test_support::read_file(err);
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(result.out);
    while (std::getline(in, line)) lines.push_back(line);
    // A blank line counts too: "a\nb\n\n" splits into "a", "b" and "", so a command that is left
    // out still keeps its place.
    EXPECT_EQ(lines.size(), 3u) << result.out;
    // After a run that printed too little, the padding keeps the callers' [1] and [2] within the
    // vector.
    lines.resize(3);
    return lines;
  }
  // The single-player line for a valid route and consist, with the given settings laid over them.
  std::string single(const std::map<std::string, std::string>& settings) {
    std::map<std::string, std::string> all = {{"launcher_route", "Demo"}, {"launcher_consist", "Demo_Goods"}};
    // Assignment lets a case replace one of the two defaults; insert would keep the default.
    for (const auto& [key, value] : settings) all[key] = value;
    return print(all, rts_ / "deep/er")[1];
  }

  int code_ = -1;    // of the last print
  std::string err_;  // its standard error
  demo::ScratchDemoRoot demo_{"game_print_tests"};
  test_support::TempDir data_{"menu-print"};
  fs::path rts_;
  std::string menu_ = test_support::built(TARVELO_GAME_EXE);
  // Built from menu_, so it has to be declared after it: members are initialised in declaration
  // order.
  std::string viewer_ = (fs::path(menu_).parent_path() / "tarvelo_viewer").string();
};

TEST_F(PrintCommandTest, TheSavedChoiceIsFoundWithoutRegardToCase) {
  const auto lines =
      print({{"launcher_route", "DEMO"}, {"launcher_consist", "demo_goods"}, {"launcher_path", "demo_loop"}},
            rts_ / "deep/er");
  // The copy's name has a space, and the line is expected to carry its path in double quotes,
  // while Demo and Demo_Goods stand bare.
  const std::string root = "\"" + rts_.string() + "\"";
  // The nick is empty, so the line ends in the blank after "as", which the comparison includes.
  EXPECT_EQ(lines[0],
            "root " + rts_.string() +
                ": 1 routes, 2 consists, 2 paths of the chosen route; tab single; server 127.0.0.1 as ");
  // The names come out in the root's own spelling, not in that of the settings. The whole line is
  // compared, which also pins the order of the options and the values used when nothing is saved.
  EXPECT_EQ(lines[1],
            viewer_ + " --window --route Demo --root " + root +
                " --consist Demo_Goods --path Demo_Loop --spawn cab --time 12:00 --season summer --weather "
                "clear --volume 0.500000");
  EXPECT_EQ(lines[2], "");
  // Without a nick there is no network line, and that is said; the single-player line holds.
  EXPECT_EQ(code_, 0);
  EXPECT_EQ(err_, "no network command: the nick has 0 characters: give 1 to 15 in the Network tab\n");
}

TEST_F(PrintCommandTest, ClampedSettingsReachTheCommandLine) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string part;
  };
  // launcher_time counts minutes from midnight: 65 is 1 * 60 + 5, so 01:05, while 2000 is past the
  // day's last minute, 1439, and gives 23:59. A part that spans neighbouring options also shows
  // that nothing stands between them: "--weather clear --no-sound" leaves no room for a volume.
  const Case cases[] = {
      {{{"launcher_spawn", "3"}}, "--time 12:00"},
      {{{"launcher_spawn", "9"}}, "--time 12:00"},
      {{{"launcher_time", "65"}}, "--spawn cab --time 01:05 --season summer"},
      {{{"launcher_time", "2000"}}, "--time 23:59"},
      {{{"launcher_time", "-5"}}, "--time 00:00"},
      {{{"launcher_season", "-3"}}, "--season spring"},
      {{{"volume", "7"}}, "--volume 1.000000"},
      {{{"launcher_sound", "0"}}, "--weather clear --no-sound"},
      {{{"msaa_samples", "2"},
        {"launcher_vsync", "0"},
        {"launcher_experimental", "1"},
        {"launcher_hdr", "1"}},
       "--volume 0.500000 --msaa 2 --no-vsync --experimental --hdr"},
      {{{"launcher_situation", "Morning"}},
       "--situation " + (data_ / "Tarvelo/situations/Demo/Morning.situation").string() + " --spawn cab"},
      {{{"launcher_situation", "morning"}}, "--consist Demo_Goods --spawn cab"},
  };
  // Has to exist before the loop. Unlike the route, the situation is matched with regard to case:
  // "morning" adds no option.
  write_file(data_ / "Tarvelo/situations/Demo/Morning.situation");
  for (const Case& c : cases) {
    const std::string line = single(c.settings);
    EXPECT_NE(line.find(c.part), std::string::npos) << line;
    // The part found cannot show what is absent. Spawn 3, and 9 which is treated like it, must
    // drop both the consist and the spawn option.
    if (c.settings.contains("launcher_spawn")) {
      EXPECT_EQ(line.find("--consist"), std::string::npos) << line;
      EXPECT_EQ(line.find("--spawn"), std::string::npos) << line;
    }
  }
}

TEST_F(PrintCommandTest, TheNetworkLineQuotesTheNick) {
  const std::string head = viewer_ + " --window --mp-connect 127.0.0.1 --mp-nick ";
  const std::string root = " --root \"" + rts_.string() + "\"";
  // Each of these letters takes two bytes in UTF-8, so the 15 are 30 bytes. That they pass and a
  // sixteenth is refused shows that the limit counts characters.
  const std::string fifteen = "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ";
  struct Case {
    std::map<std::string, std::string> settings;
    std::string line;
  };
  // A quote inside the nick gets a backslash. A backslash at the end is doubled, as it would
  // otherwise escape the closing quote.
  const Case cases[] = {
      {{{"mp_nick", fifteen}}, head + fifteen + root + " --volume 0.500000"},
      {{{"mp_nick", fifteen + "Ж"}}, ""},
      {{{"mp_nick", "Ivan"}, {"mp_spawn", "cab"}}, head + "Ivan" + root + " --spawn cab --volume 0.500000"},
      {{{"mp_nick", "Ivan"}, {"mp_role", "dispatcher"}},
       head + "Ivan" + root + " --mp-console --volume 0.500000"},
      {{{"mp_nick", "a\"b"}}, head + "\"a\\\"b\"" + root + " --volume 0.500000"},
      {{{"mp_nick", "a b\\"}}, head + "\"a b\\\\\"" + root + " --volume 0.500000"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(c.settings, rts_)[2], c.line);
}

TEST_F(PrintCommandTest, TheRtsFolderIsFoundFromTheMenusParentsAndTheTabIsRead) {
  // A menu two levels inside the RTS folder, started from outside it.
  const fs::path menu = rts_ / "Tarvelo/bin/tarvelo_game";
  fs::create_directories(menu.parent_path());
  // The copy stands without a viewer beside it, which the later checks of this test depend on.
  fs::copy_file(menu_, menu);
  auto lines =
      print({{"launcher_tab", "controls"}, {"launcher_route", "Demo"}, {"launcher_consist", "Demo_Goods"}},
            data_.path(), menu.string());
  // 6 is the five characters of "root " and the colon, which rules out a longer path with the same
  // beginning.
  EXPECT_EQ(lines[0].substr(0, 6 + rts_.string().size()), "root " + rts_.string() + ":");
  EXPECT_NE(lines[0].find("; tab info;"), std::string::npos) << lines[0];
  // No simulator beside that menu: no command line at all, and the run fails saying so.
  EXPECT_EQ(lines[1], "");
  // A missing network line alone leaves the code at 0, as in the first test; a missing
  // single-player line makes it 1.
  EXPECT_EQ(code_, 1);
  EXPECT_NE(err_.find("no single-player command: tarvelo_viewer is not found beside the menu in " +
                      menu.parent_path().string() + "\n"),
            std::string::npos)
      << err_;
  lines = print({{"launcher_tab", "Network"}}, data_.path(), menu.string());
  // "Network" with a capital is no known tab, so the choice falls back to single, as with no tab
  // saved.
  EXPECT_NE(lines[0].find("; tab single;"), std::string::npos) << lines[0];
}

TEST_F(PrintCommandTest, WithoutAnRtsFolderItSaysWhereToGiveIt) {
  // Without a root the tab falls back to settings instead of single. The two blanks before the
  // bracket enclose the empty nick.
  EXPECT_EQ(print({}, data_.path()),
            (std::vector<std::string>{
                "root : 0 routes, 0 consists, 0 paths of the chosen route; tab settings; server "
                "127.0.0.1 as  (There is no ROUTES folder here: give the RTS folder.)",
                "", ""}));
  EXPECT_EQ(code_, 1);
  const std::string reason = "no RTS folder with a ROUTES folder is open: give it in the Settings tab\n";
  EXPECT_EQ(err_, "no single-player command: " + reason + "no network command: " + reason);
}

// A settings folder that cannot keep the choices is said in the menu's message line and on
// standard error. Root, whom no mode bit stops, meets it as a settings file that is a folder; the
// settings then read as none, in the default language.
TEST_F(PrintCommandTest, ASettingsFolderThatCannotBeWrittenIsSaid) {
  const fs::path folder = data_ / "Tarvelo";
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::remove_all(folder);
    fs::create_directories(folder / "viewer_state.ini");
  } else {
    write_file(folder / "viewer_state.ini", "language=en\nupdate_check=0\n");
    // The file can still be read, so this branch gets its English text, but nothing can be created
    // in the folder.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const fs::path err = data_ / "err.txt";
  // Not run through print(), which would write the settings file itself.
  const auto result = test_support::output(
      "env -C " + test_support::quote(rts_) + " XDG_DATA_HOME=" + test_support::quote(data_.path()) + " " +
      test_support::quote(menu_) + " --print-command 2>" + test_support::quote(err));
  // Given back before the checks, so that the folder can be removed whatever they find.
  fs::permissions(folder, fs::perms::owner_all);
  const std::string said = root ? "Настройки не сохраняются: " : "The settings cannot be saved: ";
  // Just the first line is searched, since the message belongs to the summary.
  EXPECT_NE(result.out.substr(0, result.out.find('\n')).find(said), std::string::npos) << result.out;
  EXPECT_TRUE(test_support::read_file(err).starts_with("settings: ")) << test_support::read_file(err);
}

// "--help" is answered with the usage, which says where the menu looks for the RTS folder.
TEST_F(PrintCommandTest, HelpPrintsTheUsage) {
  for (const char* asked : {" --help", " -h"}) {
    const auto result = test_support::output("env XDG_DATA_HOME=" + test_support::quote(data_.path()) + " " +
                                             test_support::quote(menu_) + asked);
    EXPECT_EQ(result.code, 0) << asked;
    EXPECT_TRUE(result.out.starts_with("usage: tarvelo_game [--tab ")) << result.out;
    EXPECT_NE(result.out.find("saved as \"root\" in the"), std::string::npos) << result.out;
  }
}

// A failed check ends both release commands with its one line.
TEST_F(PrintCommandTest, ReleaseCommandsReportTheFailedCheck) {
  // A plain address is refused before any request, so the run never leaves the machine.
  write_file(data_ / "Tarvelo/viewer_state.ini", "language=en\nupdate_url=http://127.0.0.1:1/feed\n");
  // Both commands must print the same line: the check fails before the folder given to the second
  // one matters.
  for (const char* command : {" --check-update", " --install-latest /nowhere"}) {
    const auto result = test_support::output("env XDG_DATA_HOME=" + test_support::quote(data_.path()) + " " +
                                             test_support::quote(menu_) + command);
    EXPECT_EQ(result.code, 1) << command;
    EXPECT_EQ(result.out,
              "check failed: Could not ask GitHub for the latest version: not an https address: "
              "http://127.0.0.1:1/feed\n");
  }
}

}  // namespace
}  // namespace tarvelo::game
