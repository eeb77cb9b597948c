// The menu probe's drawing requests on the demo: what one frame of the window shows, the start
// bar's and the single tab's enabled states, the graphics presets and FPS slider as the settings
// file gets them, the field of view and the ACE buttons with the built tool.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as a failure, so a check that a key
// is absent from the settings also holds while there is no file.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders come first because an ofstream creates a file but no folder. An existing file is
// replaced whole, and the unnamed stream closes at the end of its statement, so a probe started
// next reads the full text.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Compares whole lines, so it also proves that nothing stands before or after the text. has_text
// below finds a part of a line and suits long notes.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool has_text(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// GoogleTest builds a new fixture for each test, so the demo root, the data folder and the menu
// folder start fresh. The probe is a separate program: a test reaches it through its requests and
// through the files in these three folders.
class DrawingRequestsTest : public ::testing::Test {
 protected:
  // The settings must be on disk before probe() is called. They fix English because the tests
  // compare the window's texts literally. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(demo_.ok());
    write_text(settings_file(),
               "language=en\nupdate_check=0\nroot=" + demo_.root().string() + "\nlauncher_route=Demo\n");
  }
  // Starts a new process at each call, with the menu folder as its argument. XDG_DATA_HOME points
  // it at data_, so the settings it reads and writes are the file that settings_file() names.
  std::unique_ptr<test_support::LineSession> probe() {
    return std::make_unique<test_support::LineSession>(
        test_support::built(TARVELO_MENU_PROBE_EXE), std::vector<std::string>{menu_.path().string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + data_.path().string()}, "get game_folder",
        "game_folder " + menu_.path().string());
  }
  fs::path settings_file() const { return data_ / "Tarvelo/viewer_state.ini"; }
  std::string settings() const { return read_text(settings_file()); }

  demo::ScratchDemoRoot demo_{"menu_drawing_tests"};
  test_support::TempDir data_{"menu-data"};
  test_support::TempDir menu_{"menu-folder"};
};

// One session takes all the steps, so each answer depends on the steps before it: "set spawn 3"
// still has consist 0 chosen, and "consist -1" then takes it away without stopping Start.
TEST_F(DrawingRequestsTest, TheStartBarAndTheSingleTabsBlocksFollowTheChoice) {
  auto p = probe();
  // Each pair is a request and the expected answer to "enabled" after it. The last nick has 16
  // characters, one more than the 15 allowed, so Connect goes from 1 back to 0.
  const std::pair<const char*, const char*> steps[] = {
      {"", "start 0 label Start consists 1 paths 1 trip 1"},  // a route, no consist
      {"consist 0", "start 1 label Start consists 1 paths 1 trip 1"},
      {"set spawn 3", "start 1 label Start consists 0 paths 0 trip 1"},
      {"consist -1", "start 1 label Start consists 0 paths 0 trip 1"},  // no train needs none
      {"set spawn 0", "start 0 label Start consists 1 paths 1 trip 1"},
      {"activity 0", "start 1 label Start consists 0 paths 0 trip 0"},
      {"activity -1", "start 0 label Start consists 1 paths 1 trip 1"},
      {"set tab network", "start 0 label Connect consists 1 paths 1 trip 1"},  // no nick
      {"set nick Ivan", "start 1 label Connect consists 1 paths 1 trip 1"},
      {"set nick 0123456789abcdef", "start 0 label Connect consists 1 paths 1 trip 1"},
  };
  for (const auto& [step, answer] : steps) {
    // The first step is empty and sends nothing: it checks the state the probe starts in. The
    // ASSERT ends the test at a refused step, since the later answers build on it.
    if (*step) {
      ASSERT_EQ(p->ask(step), "ok") << step;
    }
    EXPECT_EQ(p->ask("enabled"), answer) << step;
  }
  p->ask("set tab graphics");
  // Seven characters are just "start 0"; the label and the other blocks are left out of this
  // check.
  EXPECT_EQ(p->ask("enabled").substr(0, 7), "start 0");
}

TEST_F(DrawingRequestsTest, AFrameShowsTheOpenTabWithItsSummaryAndNotes) {
  // A scenario whose season and weather lie outside their lists.
  const fs::path act = demo_.root() / "ROUTES/Demo/RTS_ACT";
  std::string odd = read_text(act / "Demo_Goods.act");
  for (const auto& [from, to] :
       {std::pair{"Season ( 1 )", "Season ( 7 )"}, {"Weather ( 0 )", "Weather ( -1 )"}}) {
    // Without this check a changed demo scenario would make find() give npos, and replace() would
    // throw out_of_range instead of naming the missing text.
    ASSERT_NE(odd.find(from), std::string::npos) << from;
    odd.replace(odd.find(from), std::string(from).size(), to);
  }
  write_text(act / "Odd_Season.act", odd);
  auto p = probe();
  p->ask("consist 1");
  p->ask("path 0");
  auto frame = p->lines("frame");
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame.front().substr(0, 5), "text ");
  // The first line counts the lines after it, itself excluded: a frame with 20 texts comes as 21
  // strings, headed "text 20".
  EXPECT_EQ(frame.front(), "text " + std::to_string(frame.size() - 1));
  EXPECT_TRUE(has_line(frame, "Tarvelo"));
  EXPECT_TRUE(has_line(frame, "Demo  \u00b7  Demo_Light"));
  EXPECT_TRUE(has_line(frame, "Main line north  \u00b7  12:00  \u00b7  Summer  \u00b7  Clear"));
  EXPECT_TRUE(has_line(frame, "[ Start ]"));
  EXPECT_TRUE(has_line(frame, "Situations are saved in the game: Train window, Situations."));

  // No train: the summary's second half, the flight's note; a scenario: its train and notes, no trip
  // notes.
  p->ask("set spawn 3");
  // The time is in minutes after midnight: 65 is shown as 01:05.
  p->ask("set time 65");
  frame = p->lines("frame");
  EXPECT_TRUE(has_line(frame, "Demo  \u00b7  no train"));
  EXPECT_TRUE(has_line(frame, "01:05  \u00b7  Summer  \u00b7  Clear"));
  EXPECT_TRUE(has_text(frame, "Track control (Ctrl+Shift+F7 or Ctrl+Alt+F7)"));
  p->ask("set spawn 0");
  p->ask("activity 0");
  frame = p->lines("frame");
  // The scenario's player train, not "no train".
  EXPECT_TRUE(has_line(frame, "Demo  \u00b7  Demo_Goods"));
  EXPECT_TRUE(has_text(frame, "its 0 traffic trains come out at their times"));
  EXPECT_TRUE(has_text(frame, "; Summer, Clear"));
  EXPECT_FALSE(has_text(frame, "Situations are saved in the game"));
  // The request below picks the scenario by its index, counted from 0 without the heading line, so
  // the odd scenario has to be where index 2 finds it.
  ASSERT_EQ(p->lines("activities").back(), "Odd_Season|Demo goods run|0");
  p->ask("activity 2");
  // Values outside the lists still get a name: season 7 shows as Winter and weather -1 as Clear.
  EXPECT_TRUE(has_text(p->lines("frame"), "; Winter, Clear"));

  // The network tab counts the nick in characters.
  p->ask("set tab network");
  // Fifteen Cyrillic letters take 30 bytes in UTF-8. A limit counted in bytes would refuse this
  // nick, while one counted in characters accepts it and refuses the same nick with one letter
  // more.
  const std::string fifteen =
      "\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416";
  p->ask("set nick " + fifteen);
  frame = p->lines("frame");
  EXPECT_FALSE(has_text(frame, "The nick has"));
  EXPECT_TRUE(has_line(frame, "127.0.0.1  \u00b7  " + fifteen));
  p->ask("set nick " + fifteen + "\u0416");
  EXPECT_TRUE(has_line(p->lines("frame"), "The nick has 16 characters: RTS takes 15 at most."));
  // A nick of blanks counts as no nick, in the note and in the summary alike.
  p->ask("set nick   ");
  frame = p->lines("frame");
  EXPECT_TRUE(has_line(frame, "Give a nick: 1 to 15 characters."));
  EXPECT_TRUE(has_line(frame, "127.0.0.1  \u00b7  no nick"));

  // The language switches the labels, never the open tab.
  p->ask("lang ru");
  frame = p->lines("frame");
  EXPECT_EQ(p->ask("get tab"), "tab 1");
  EXPECT_TRUE(has_text(frame, "\u0421\u0435\u0442\u0435\u0432\u0430\u044f"));  // "Сетевая"
  EXPECT_FALSE(has_text(frame, "Network game"));
}

TEST_F(DrawingRequestsTest, NoRtsFolderOpensTheSettingsTabWithItsWarning) {
  // Replaces the settings from SetUp before the probe starts; without the root line there is no
  // RTS folder to read.
  write_text(settings_file(), "language=en\nupdate_check=0\n");
  auto p = probe();
  EXPECT_EQ(p->ask("get tab"), "tab 2");
  const auto frame = p->lines("frame");
  EXPECT_TRUE(has_line(frame, "There is no ROUTES folder here: give the RTS folder."));
  EXPECT_TRUE(has_text(frame, "Browse..."));
  EXPECT_TRUE(has_text(frame, "From the Wine registry"));
  EXPECT_FALSE(has_text(frame, "[ Start ]"));
  p->ask("set tab single");
  EXPECT_TRUE(has_text(p->lines("frame"), "[ Go to Settings ]"));
}

// gpreset changes the settings in memory, and the file gets them when a frame of the graphics tab
// is drawn. Hence the order here: preset, file still unchanged, tab, frame, file changed.
TEST_F(DrawingRequestsTest, APresetReachesTheSettingsFileAtTheGraphicsTabsFrameEnd) {
  auto p = probe();
  EXPECT_EQ(p->ask("preset"), "preset 2");  // the defaults are High
  EXPECT_EQ(p->ask("gpreset 0"), "ok");
  EXPECT_EQ(p->ask("preset"), "preset 0");
  EXPECT_EQ(settings().find("shadow_quality"), std::string::npos) << "saved only by the tab's frame";
  p->ask("set tab graphics");
  const auto frame = p->lines("frame");
  EXPECT_FALSE(has_text(frame, "Custom (changed by hand)"));
  EXPECT_EQ(p->ask("preset"), "preset 0");
  const std::string text = settings();
  for (const char* line :
       {"shadow_quality=1024\n", "shadow_cascades=2\n", "lamp_shadows=0\n", "effect_ao=0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The preset leaves these keys alone, so after saving they are still absent from the file.
  for (const char* key : {"exposure=", "saturation=", "msaa_samples=", "launcher_hdr="})
    EXPECT_EQ(text.find(key), std::string::npos) << key << " in\n" << text;
  // Another preset replaces the keys it sets.
  p->ask("gpreset 3");
  // Drawn for its effect, not its lines: the new preset is not in the file before this frame.
  p->lines("frame");
  EXPECT_EQ(p->ask("preset"), "preset 3");
  EXPECT_NE(settings().find("shadow_quality=4096\n"), std::string::npos) << settings();
  // Unlike a preset, the limit is in the file right after the request, with no frame asked for
  // between. 501 gives 0, which means no limit, and 7 is raised to 30.
  EXPECT_EQ(p->ask("fps 45"), "ok");
  EXPECT_EQ(p->ask("get fps_limit"), "fps_limit 45");
  EXPECT_NE(settings().find("fps_limit=45\n"), std::string::npos);
  EXPECT_EQ(p->ask("fps 501"), "ok");
  EXPECT_EQ(p->ask("get fps_limit"), "fps_limit 0");
  EXPECT_NE(settings().find("fps_limit=0\n"), std::string::npos);
  EXPECT_TRUE(has_text(p->lines("frame"), "{ no limit }"));
  EXPECT_EQ(p->ask("fps 7"), "ok");  // the slider clamps
  EXPECT_EQ(p->ask("get fps_limit"), "fps_limit 30");
  EXPECT_EQ(p->ask("gpreset 4"), "error no preset 4");
}

TEST_F(DrawingRequestsTest, TheFieldOfViewComesFromTheSettingsElseTheRtsFoldersConfigReadOnce) {
  write_text(demo_.root() / "config.ini", "fov = 120\n");
  // Copied before the probe starts; its own config.ini then gets a different value, so the answer
  // tells which folder was read.
  const fs::path other = demo_.copy("other");
  write_text(other / "config.ini", "fov = 60\n");
  auto p = probe();
  // The file's 120 comes out as 100.0, while the other folder's 60 below comes out unchanged.
  EXPECT_EQ(p->ask("fov"), "fov 100.0");
  write_text(demo_.root() / "config.ini", "fov = 30\n");
  EXPECT_EQ(p->ask("fov"), "fov 100.0") << "kept until the folder changes";
  // rootedit only fills the field; the read request makes the probe take the folder, and with it
  // the new config.ini.
  p->ask("rootedit " + other.string());
  p->ask("read");
  EXPECT_EQ(p->ask("fov"), "fov 60.0");
  p->ask("rootedit /nowhere");
  p->ask("read");
  // With no folder there is no config.ini to read, and the answer falls back to 48.7.
  EXPECT_EQ(p->ask("fov"), "fov 48.7");
  p.reset();
  write_text(settings_file(), "language=en\nupdate_check=0\nfov=30\nroot=" + demo_.root().string() + "\n");
  EXPECT_EQ(probe()->ask("fov"), "fov 30.0");
}

// The built tool beside the menu, an empty per-user data folder of its own.
TEST_F(DrawingRequestsTest, TheAceButtonsRegisterAndRemoveTheBuiltTool) {
  auto p = probe();
  // The menu folder is still empty, so no tool runs and the answer has "none" where a run gives
  // its exit code.
  EXPECT_EQ(p->ask("ace register"), "ace none message tarvelo-ace is not found beside the game.");
  EXPECT_FALSE(has_text(p->lines("frame"), "Open .ace with Tarvelo"));
  p.reset();
  fs::create_symlink(test_support::built(TARVELO_ACE_EXE), menu_ / "tarvelo-ace");
  p = probe();
  EXPECT_EQ(
      p->ask("ace register"),
      "ace 0 message Done: .ace opens with tarvelo-ace. If the desktop still opens it with another program: "
      "Open with -> tarvelo-ace -> Always.");
  // The registration lands under the folder that XDG_DATA_HOME names, which is why the test can
  // look for it in data_.
  EXPECT_TRUE(fs::is_regular_file(data_ / "mime/packages/tarvelo-ace.xml"));
  p->ask("set tab settings");
  const auto frame = p->lines("frame");
  EXPECT_TRUE(has_text(frame, "[ Open .ace with Tarvelo ]"));
  EXPECT_TRUE(has_text(frame, "Done: .ace opens with tarvelo-ace."));
  EXPECT_EQ(p->ask("ace remove"), "ace 0 message The association is removed; .ace opens as before.");
  EXPECT_FALSE(fs::exists(data_ / "mime/packages/tarvelo-ace.xml"));
}

TEST_F(DrawingRequestsTest, AnAceToolStillRunningAfterTenSecondsIsReportedAndLeftRunning) {
  // The script outlasts the menu's wait of ten seconds by five. It needs the execute bit set
  // below, or it could not be started at all.
  write_text(menu_ / "tarvelo-ace", "#!/bin/sh\nsleep 15\n");
  ::chmod((menu_ / "tarvelo-ace").c_str(), 0755);
  auto p = probe();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p->ask("ace register"), "ace -1 message tarvelo-ace did not finish (code -1).");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound shows that the menu did wait; the upper one lies below the script's 15
  // seconds, so the menu cannot have waited for its end.
  EXPECT_GE(seconds, 9.5);
  EXPECT_LT(seconds, 14.0);
}

}  // namespace
}  // namespace tarvelo::tools
