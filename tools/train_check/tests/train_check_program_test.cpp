// The train checker run as a program on the demo installation and on changed copies of it.
#include "tarvelo/core/installation.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// The static is built on the first call and then shared by the tests of this process, so they see
// one demo installation. A test that changes installation files first takes its own `copy(...)`
// and works there, because other tests compare the shared root's output with fixed counts.
// `folder()` also holds scratch files such as `stderr.txt` and `texels.raw`.
demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("train-check-demo");
  return root;
}

// `train_check` fills this by position, so the order of the members matters: exit code, standard
// output, error stream.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the tool through the shell and waits for it. Each argument is quoted by itself, so a value
// such as `*` or `DemoFlat/Flat!` reaches the tool as it is written. The output helper gives the
// exit code and standard output; the error stream takes the way through a file, which keeps the
// two apart for tests that compare both exactly.
ToolRun train_check(const std::vector<std::string>& args) {
  std::string command = test_support::quote(test_support::built(TARVELO_TRAIN_CHECK_EXE));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  // One file serves all runs. The shell empties it when a run starts, so its text has to be read
  // before the next run, and two runs must not overlap.
  const fs::path err = demo_root().folder() / "stderr.txt";
  const auto o = test_support::output(command + " 2>" + test_support::quote(err) + " </dev/null");
  return {o.code, o.out, test_support::read_file(err)};
}

// `getline` drops the newline, and a final newline adds no empty last entry: "a\nb\n" gives two
// lines. Blank lines in the middle stay as empty strings. Empty text gives an empty vector, so
// `front()` needs output to be there.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `starts_with` gives a bool, which adds 0 or 1 to the count. The match takes in leading blanks,
// so "  RUN " does not count the "runs:" line.
size_t count_prefix(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : lines_of(text)) n += line.starts_with(prefix);
  return n;
}

// Gives the first match. When there is none the result is an empty string, which then fails the
// caller's comparison or pattern instead of stopping the test program.
std::string line_starting(const std::string& text, const std::string& prefix) {
  for (const std::string& line : lines_of(text))
    if (line.starts_with(prefix)) return line;
  return {};
}

// The numbers of a line, in order.
std::vector<double> numbers_in(const std::string& line) {
  std::vector<double> values;
  // A minus sign directly before a digit belongs to the number, and a dot counts if digits follow:
  // "head 4.5: -3 s" gives 4.5 and -3. Digits inside names are found too, so callers cut those off
  // first. The regex is static because the iterators keep a pointer to it, and so that it is
  // compiled once.
  static const std::regex number(R"(-?\d+(\.\d+)?)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
    values.push_back(std::stod(it->str()));
  return values;
}

// Creates the parent folders first, so a test can name `CONSISTS_RTS` or a deeper folder that the
// copy does not have yet. An empty car list is allowed and gives a consist without cars.
void write_consist(const fs::path& root, const std::string& relative,
                   const std::vector<demo::ConsistCar>& cars) {
  fs::create_directories((root / relative).parent_path());
  test_support::write_file(root / relative, demo::consist_text("Test", cars));
}

// The complete output of a survey without findings. Tests compare it as a whole, so one more line,
// such as a missing file or a failed consist, breaks them. A change to the demo's consists or
// stock has to be carried over here.
const std::string kDemoSurvey =
    "consists: 2 read, 0 failed, 2 with all stock loadable\n"
    "stock: 3 files (1 engines, 0 with a DLL), 0 broken, 0 missing files, 0 without shape\n";

TEST(TrainCheckProgram, UsageModesAndTheDemoSurvey) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const std::string usage =
      "usage: tarvelo-train-check <installation root> [--run]\n"
      "       tarvelo-train-check <installation root> --brake <km/h> <consist> [consist...]\n"
      "       tarvelo-train-check <installation root> --dll <TRAINSET folder> <eng|wag>[!]... [--script "
      "<file>] "
      "[--seconds <s>]\n";
  // Called with nothing, the tool gives the usage as an error: code 2 and the error stream. Asked
  // for help, it prints the same text on standard output with code 0.
  const ToolRun none = train_check({});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, usage);
  for (const char* word : {"--help", "-h"}) {
    const ToolRun help = train_check({word});
    EXPECT_EQ(help.code, 0) << word;
    EXPECT_EQ(help.out, usage) << word;
    EXPECT_EQ(help.err, "") << word;
  }

  // Too few strings for a mode, "--run" anywhere but second and unknown words: the survey alone.
  const std::vector<std::vector<std::string>> surveys = {{root},
                                                         {root, "--brake-ratio"},
                                                         {root, "--charge", "4"},
                                                         {root, "--brake", "40"},
                                                         {root, "--ace-raw", "x.ace"},
                                                         {root, "--BRAKE", "40", "Demo_Goods"},
                                                         {root, "x", "--run"}};
  // The arguments are printed with a failure because the cases share one loop and would otherwise
  // look alike.
  for (const auto& args : surveys) {
    const ToolRun r = train_check(args);
    EXPECT_EQ(r.code, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, kDemoSurvey) << ::testing::PrintToString(args);
  }
  // A root that holds nothing is no failure; a root named like an option is still a root.
  const ToolRun empty = train_check({(demo_root().folder() / "nothing").string()});
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out,
            "consists: 0 read, 0 failed, 0 with all stock loadable\n"
            "stock: 0 files (0 engines, 0 with a DLL), 0 broken, 0 missing files, 0 without shape\n");
  // The 12 characters are "consists: 0 ". Had the tool answered with its help, they would come
  // from "usage: tarvelo". The word is taken as a relative path here, so the test counts on no
  // folder of that name in the working directory.
  EXPECT_EQ(train_check({"--help", "--run"}).out.substr(0, 12), "consists: 0 ");
}

// Each file added below is meant to move particular counts of the survey, so the expected numbers
// have to be worked out again when one is added or removed.
TEST(TrainCheckProgram, SurveyReportsBrokenConsistsAndStock) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("survey");
  const fs::path consists = copy / "TRAINS" / "CONSISTS";
  // The signature line is that of a text file, but no consist follows it. The file therefore
  // counts as failed and not among those read.
  test_support::write_file(consists / "Bad.con", "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nnothing here\r\n");
  // The folder exists and the wagon file does not. The two spellings are reported as two missing
  // files with one use each, and in byte order `NOPE` comes before `Nope`.
  write_consist(copy, "TRAINS/CONSISTS/Nope1.con", {{"DemoBoxcar", "Nope", false, 0}});
  write_consist(copy, "TRAINS/CONSISTS/Nope2.con", {{"DemoBoxcar", "NOPE", false, 0}});
  // A wagon file without its Wagon block, named in two spellings.
  test_support::write_file(copy / "TRAINS" / "TRAINSET" / "DemoFlat" / "Hollow.wag",
                           "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nComment ( nothing )\r\n");
  write_consist(copy, "TRAINS/CONSISTS_RTS/Hollow1.con", {{"DemoFlat", "Hollow", false, 0}});
  write_consist(copy, "TRAINS/CONSISTS/deeper/Hollow2.con", {{"DemoFlat", "hollow", false, 0}});
  write_consist(copy, "TRAINS/CONSISTS/Upper.CON", {{"DemoLoco", "DemoLoco", true, 0}});
  // Were this file read, there would be an eighth consist and a third missing file,
  // `DemoLoco/Nowhere.eng`, and the number of output lines would change too.
  write_consist(copy, "TRAINS/CONSISTS/Kept.con.bak", {{"DemoLoco", "Nowhere", true, 0}});

  // The expected reason is taken from the library's own loader instead of being written out here,
  // so a reworded message does not break the test. It must not be empty, or the comparison below
  // would accept a BROKEN line that gives no reason.
  core::Vfs vfs;
  core::mount_installation(vfs, copy, core::read_vfs_config(copy));
  const std::string hollow_error = formats::load_rolling_stock_file(vfs, "DemoFlat", "Hollow", false).error;
  ASSERT_FALSE(hollow_error.empty());

  const ToolRun r = train_check({copy.string()});
  EXPECT_EQ(r.code, 1);
  const std::vector<std::string> lines = lines_of(r.out);
  // An ASSERT, because the lines are indexed from here on: two summary lines, two broken files,
  // two missing files and one failed consist.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  // 2 demo + Bad + Nope1 + Nope2 + Hollow1 + Hollow2 + Upper; the .bak is no consist.
  EXPECT_EQ(lines[0], "consists: 7 read, 1 failed, 3 with all stock loadable");
  // The wagon file without its block counts as broken once for each spelling in the consists,
  // which is why one file on disk gives 2 broken.
  EXPECT_EQ(lines[1], "stock: 4 files (1 engines, 0 with a DLL), 2 broken, 2 missing files, 1 without shape");
  EXPECT_EQ(lines[2], "  BROKEN TRAINS/TRAINSET/DemoFlat/Hollow.wag: " + hollow_error);
  EXPECT_EQ(lines[3], "  BROKEN TRAINS/TRAINSET/DemoFlat/hollow.wag: " + hollow_error);
  EXPECT_EQ(lines[4], "  missing TRAINS/TRAINSET/DemoBoxcar/NOPE.wag (1 uses)");
  EXPECT_EQ(lines[5], "  missing TRAINS/TRAINSET/DemoBoxcar/Nope.wag (1 uses)");
  EXPECT_TRUE(lines[6].starts_with("  FAIL TRAINS/CONSISTS/Bad.con: ")) << lines[6];
  // The wording of the reason is left open, but something has to follow the colon.
  EXPECT_GT(lines[6].size(), std::string("  FAIL TRAINS/CONSISTS/Bad.con: ").size());
}

// Eleven is one more than the list shows, the smallest number that brings out the closing line.
// Which ten are listed is not fixed, since the prefix fits any of them.
TEST(TrainCheckProgram, SurveyShowsTenOfElevenFailures) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("eleven");
  for (int i = 0; i < 11; ++i)
    test_support::write_file(copy / "TRAINS" / "CONSISTS" / ("Bad" + std::to_string(i) + ".con"),
                             "not a consist");
  const ToolRun r = train_check({copy.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(line_starting(r.out, "consists:"), "consists: 2 read, 11 failed, 2 with all stock loadable");
  EXPECT_EQ(count_prefix(r.out, "  FAIL TRAINS/CONSISTS/Bad"), 10u) << r.out;
  // The newlines on both sides make this match a whole line and not a part of a longer one.
  EXPECT_NE(r.out.find("\n  and 1 more failed consists\n"), std::string::npos) << r.out;
}

// Capped lists say how many they leave out; an engine that reads with no power and no force is
// named, with and without the runs.
TEST(TrainCheckProgram, SurveyListsSayWhatTheyLeaveOutAndNameEnginesWithoutTraction) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("capped");
  std::vector<demo::ConsistCar> cars;
  // Ten different missing files in one consist. This list stops at 8 entries, so 2 are left for
  // the closing line; the list of failed consists goes up to 10.
  for (int i = 0; i < 10; ++i) cars.push_back({"DemoBoxcar", "Gone" + std::to_string(i), false, 0});
  write_consist(copy, "TRAINS/CONSISTS/Gone.con", cars);
  const fs::path loco = copy / "TRAINS" / "TRAINSET" / "DemoLoco";
  std::string eng = test_support::read_file(loco / "DemoLoco.eng");
  // Neither value gives traction: `lots` is no number and reads as 0, and the force is written as
  // 0. `regex_replace` returns the text unchanged if the pattern is not found, in which case the
  // engine would keep its traction and the NO TRACTION check below would fail.
  eng = std::regex_replace(eng, std::regex(R"(MaxPower \( 900kW \))"), "MaxPower ( lots )");
  eng = std::regex_replace(eng, std::regex(R"(MaxForce \( 180kN \))"), "MaxForce ( 0 )");
  test_support::write_file(loco / "Weak.eng", eng);
  write_consist(copy, "TRAINS/CONSISTS/Weak.con", {{"DemoLoco", "Weak", true, 0}});
  // The lists must be the same with and without the test runs. The exit code is not compared here.
  for (const bool run : {false, true}) {
    const ToolRun r = train_check(run ? std::vector<std::string>{copy.string(), "--run"}
                                      : std::vector<std::string>{copy.string()});
    EXPECT_EQ(count_prefix(r.out, "  missing TRAINS/TRAINSET/DemoBoxcar/Gone"), 8u) << r.out;
    EXPECT_NE(r.out.find("\n  and 2 more missing files\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  NO TRACTION TRAINS/TRAINSET/DemoLoco/Weak.eng: power and force read as 0\n"),
              std::string::npos)
        << r.out;
    // One line and no more: the demo's own engine has its power and must not be named.
    EXPECT_EQ(count_prefix(r.out, "  NO TRACTION "), 1u) << r.out;
  }
}

// Engine values with a note in other units after a "#", as authors write them: the engine has
// its power, and a train of it reaches its speed.
TEST(TrainCheckProgram, EngineValuesWithNotesGiveTheirPower) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("notes");
  const fs::path file = copy / "TRAINS" / "TRAINSET" / "DemoLoco" / "DemoLoco.eng";
  std::string eng = test_support::read_file(file);
  // The number before the "#" has to win. A reader that took the whole word or the note would miss
  // the exact values checked below.
  eng = std::regex_replace(eng, std::regex(R"(MaxPower \( 900kW \))"), "MaxPower ( 3133.2kW#4200hp )");
  eng = std::regex_replace(eng, std::regex(R"(MaxForce \( 180kN \))"), "MaxForce ( 394kN#88500lbs )");
  eng = std::regex_replace(eng, std::regex(R"(MaxContinuousForce \( 140kN \))"),
                           "MaxContinuousForce ( 267kN#60000lbs )");
  // `regex_replace` changes nothing when the demo file is worded differently, so the new text is
  // looked for before it is written. The force note is not looked for, but the 394000 below can
  // come from the new value alone, as the old one was 180 kN.
  ASSERT_NE(eng.find("#4200hp"), std::string::npos);
  ASSERT_NE(eng.find("#60000lbs"), std::string::npos);
  test_support::write_file(file, eng);
  core::Vfs vfs;
  core::mount_installation(vfs, copy, core::read_vfs_config(copy));
  const formats::WagonDefinition loco = formats::load_rolling_stock_file(vfs, "DemoLoco", "DemoLoco", true);
  ASSERT_TRUE(loco.engine);
  // Values are held in base units: 3133.2 kW becomes 3133200 and 394 kN becomes 394000.
  EXPECT_EQ(loco.engine->max_power, 3133200);
  EXPECT_EQ(loco.engine->max_force, 394000);
  EXPECT_EQ(loco.engine->max_continuous_force, 267000);

  const ToolRun survey = train_check({copy.string()});
  EXPECT_EQ(survey.out.find("NO TRACTION"), std::string::npos) << survey.out;
  // 80 km/h is also the `MaxVelocity` in the demo's engine file, so the train is asked for the
  // engine's full speed.
  const ToolRun r = train_check({copy.string(), "--brake", "80", "Demo_Goods"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("did not reach"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\nstart: 80 km/h after [0-9]+ s;"))) << r.out;
}

// Trainset folders reached through symbolic links are read like any other; one that leads out of
// the installation only when tarvelo.ini says so, and is named on the error stream otherwise.
TEST(TrainCheckProgram, LinkedTrainsetFoldersAreRead) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("linked");
  const fs::path trainset = copy / "TRAINS" / "TRAINSET";
  const fs::path outside = demo_root().folder() / "linked-outside";
  // This folder lies beside the copy and not in it, so what an earlier run left there is removed
  // before the wagon folder is moved in.
  fs::remove_all(outside);
  fs::create_directories(copy / "STORE");
  fs::create_directories(outside);
  fs::rename(trainset / "DemoLoco", copy / "STORE" / "DemoLoco");
  // A relative link target is resolved from the folder that holds the link. From
  // `TRAINS/TRAINSET`, two steps up lead to the root of the copy, so `STORE` is still inside the
  // installation.
  fs::create_directory_symlink("../../STORE/DemoLoco", trainset / "DemoLoco");
  fs::rename(trainset / "DemoBoxcar", outside / "DemoBoxcar");
  // The absolute target lies outside the copy. This is the link that needs the setting in
  // `tarvelo.ini`.
  fs::create_directory_symlink(outside / "DemoBoxcar", trainset / "DemoBoxcar");

  // Without the setting the two links part ways: the boxcar folder counts as missing while the
  // engine folder is read through its link. The message names the link itself and not its target.
  const ToolRun refused = train_check({copy.string()});
  EXPECT_NE(refused.out.find(" missing TRAINS/TRAINSET/DemoBoxcar/"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find(" missing TRAINS/TRAINSET/DemoLoco/"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("vfs: not following a link that leads out of the installation: " +
                             (trainset / "DemoBoxcar").string()),
            std::string::npos)
      << refused.err;

  // The next run of the tool reads this file anew. Nothing else has changed in between, so the
  // different result comes from the setting.
  test_support::write_file(copy / "tarvelo.ini", "[vfs]\noutsidelinks = yes\n");
  const ToolRun followed = train_check({copy.string()});
  EXPECT_EQ(followed.code, 0) << followed.out << followed.err;
  EXPECT_EQ(followed.out, kDemoSurvey);
  // A brake test loads the stock for a simulation, so this shows that linked folders serve that
  // mode as well as the survey. The first line is the same as for the unlinked demo.
  const ToolRun run = train_check({copy.string(), "--brake", "40", "Demo_Goods"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(run.out).front(), "train: 5 cars, 128 t, 56 m (Demo_Goods)");
  // Leaves the link in the copy without a target, so this has to come after the last run.
  fs::remove_all(outside);
}

TEST(TrainCheckProgram, TestRuns) {
  ASSERT_TRUE(demo_root().ok());
  const ToolRun demo = train_check({demo_root().root().string(), "--run"});
  EXPECT_EQ(demo.code, 0) << demo.out;
  std::smatch m;
  // The line is kept in a variable because `m` points into it. Matched against a temporary, the
  // captured seconds would be gone before they are read.
  const std::string runs = line_starting(demo.out, "runs:");
  ASSERT_TRUE(std::regex_match(runs, m, std::regex(R"(runs: 2 consists, 0 failed, longest stop (\d+) s)")))
      << runs;
  // Both limits are wide on purpose: a stop takes some time, and less than ten minutes.
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_LT(std::stoi(m[1]), 600);

  // A consist without cars is loadable and fails its run; wagons alone stand and pass.
  const fs::path copy = demo_root().copy("runs");
  write_consist(copy, "TRAINS/CONSISTS/Empty.con", {});
  write_consist(copy, "TRAINS/CONSISTS/Wagons.con", {{"DemoFlat", "DemoFlat", false, 0}});
  // The two demo consists and the two new ones give 4. One RUN line in all means that the consist
  // without an engine has passed.
  const ToolRun r = train_check({copy.string(), "--run"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(line_starting(r.out, "consists:"), "consists: 4 read, 0 failed, 4 with all stock loadable");
  EXPECT_EQ(count_prefix(r.out, "  RUN "), 1u) << r.out;
  EXPECT_EQ(line_starting(r.out, "  RUN "), "  RUN TRAINS/CONSISTS/Empty.con: no cars");
  EXPECT_TRUE(line_starting(r.out, "runs:").starts_with("runs: 4 consists, 1 failed, longest stop "))
      << r.out;
}

TEST(TrainCheckProgram, AceRawWritesTheDecodedTexels) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("ace");
  // 2 x 1 texels, red, green and blue rows of the structured layout, no alpha channel.
  std::string body;
  // Appends a value as four bytes, lowest first, whatever the byte order of the machine: 0x0E
  // becomes 0E 00 00 00.
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(char(v >> (8 * i)));
  };
  // The comma operator runs the calls from left to right, and that order is the layout of the
  // header. The third and fourth values, 2 and 1, are the width and height that the tool prints;
  // the last is the number of channel entries that follow.
  u32(1), u32(0), u32(2), u32(1), u32(0x0E), u32(3);
  body.append(128, '\0');
  // One entry of 16 bytes for each channel. The kinds 3, 4 and 5 stand in the order of the red,
  // green and blue rows written after them.
  for (uint32_t kind : {3u, 4u, 5u}) u32(8), u32(0), u32(kind), u32(0);
  // The place where the row's data begins, which is right behind this value. The body holds 24 +
  // 128 + 48 = 200 bytes so far, and the 4 of the value itself make 204. It is counted from the
  // start of `body`, without the 16 characters of signature put in front later.
  u32(uint32_t(body.size() + 4));
  body += std::string("\x10\x20", 2) + std::string("\x30\x40", 2) + std::string("\x50\x60", 2);
  test_support::write_file(copy / "TRAINS" / "Plain.ace", "SIMISA@@@@@@@@@@" + body);

  const fs::path out = demo_root().folder() / "texels.raw";
  const ToolRun plain = train_check({copy.string(), "--ace-raw", "TRAINS/Plain.ace", out.string()});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "2 1\n");
  // The rows come out woven together, four bytes to a texel. The first texel takes the first byte
  // of each row, 10 30 50, and the alpha that the file lacks is filled in as ff.
  EXPECT_EQ(test_support::read_file(out), std::string("\x10\x30\x50\xff\x20\x40\x60\xff", 8));

  const ToolRun loco =
      train_check({copy.string(), "--ace-raw", "TRAINS/TRAINSET/DemoLoco/DemoLoco.ace", out.string()});
  EXPECT_EQ(loco.code, 0);
  EXPECT_EQ(loco.out, "16 16\n");
  EXPECT_EQ(fs::file_size(out), 16u * 16u * 4u);

  // A virtual path has no leading slash, so this one is turned down before any size is printed,
  // although the file exists without the slash.
  const ToolRun bad = train_check({copy.string(), "--ace-raw", "/TRAINS/Plain.ace", out.string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "/TRAINS/Plain.ace: bad path\n");
  const ToolRun missing = train_check({copy.string(), "--ace-raw", "TRAINS/Nope.ace", out.string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.starts_with("TRAINS/Nope.ace: ")) << missing.err;

  // A file that cannot be written is not reported as written.
  const fs::path nowhere = demo_root().folder() / "no-such-folder" / "texels.raw";
  const ToolRun unwritten = train_check({copy.string(), "--ace-raw", "TRAINS/Plain.ace", nowhere.string()});
  EXPECT_EQ(unwritten.code, 1);
  EXPECT_EQ(unwritten.out, "2 1\n");
  EXPECT_TRUE(unwritten.err.starts_with("cannot write " + nowhere.string() + ": ")) << unwritten.err;
  EXPECT_FALSE(fs::exists(nowhere));
}

// What the tests need from the printed brake report. The numbers start at -1, so a line that was
// not found fails the checks on its values instead of passing as 0.
struct BrakeReport {
  double start_speed = -1, start_time = -1;  // km/h, s
  double emergency_speed = -1, distance = -1, time = -1;
  double first_brakes = -1, last_brakes = -1;
  std::vector<std::pair<double, double>> samples;  // s, km/h
  std::vector<double> release_rows;                // s
  std::vector<std::string> criteria;               // labels in order
  std::vector<std::string> report;                 // the lines without times and numbers
};

// Reads each line twice over. First its values are picked out by its form. Then its numbers become
// "#" and runs of blanks shrink to one, so "start: 40 km/h after 12 s" turns into "start: # km/h
// after # s". The blanks matter because padding changes with the width of a number. Two reports
// can then be compared for their layout while their values differ.
BrakeReport read_brake_report(const std::string& out) {
  BrakeReport r;
  bool criteria = false;
  for (const std::string& line : lines_of(out)) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"(start: (\d+) km/h after (\d+) s; .*)"))) {
      r.start_speed = std::stod(m[1]);
      r.start_time = std::stod(m[2]);
    } else if (std::regex_match(
                   line, m, std::regex(R"(emergency at ([\d.]+) km/h: stopped after (\d+) m in (\d+) s)"))) {
      r.emergency_speed = std::stod(m[1]);
      r.distance = std::stod(m[2]);
      r.time = std::stod(m[3]);
    } else if (std::regex_match(
                   line, m,
                   std::regex(
                       R"(  brakes: the first car after (-?[\d.]+) s, the last after (-?[\d.]+) s .*)"))) {
      r.first_brakes = std::stod(m[1]);
      r.last_brakes = std::stod(m[2]);
    } else if (line.starts_with("  speed: ")) {
      // One line carries all samples, and "10 s 35 km/h" gives the pair 10 and 35. The regex has
      // to outlive the iterators that point to it, hence the static.
      static const std::regex sample(R"((\d+) s (-?\d+) km/h)");
      for (auto it = std::sregex_iterator(line.begin(), line.end(), sample); it != std::sregex_iterator();
           ++it)
        r.samples.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    } else if (std::regex_match(line, m, std::regex(R"(  +(\d+) s  pipe .*)"))) {
      r.release_rows.push_back(std::stod(m[1]));
    } else if (line.starts_with("release (II) after the stop")) {
      // Lines of a similar form may stand earlier in the report, so labels are collected from this
      // heading on.
      criteria = true;
    } else if (criteria &&
               std::regex_match(line, m, std::regex(R"(  (.+?) +(after +[\d.]+ s|not within 900 s))"))) {
      // The shortest label that fits is taken, so the padding between label and time stays out:
      // "tail pipe 4.5 atm" ends at "atm". A mark that was not reached in time still gives its
      // label, which keeps the list complete.
      r.criteria.push_back(m[1]);
    }
    // The line with its numbers left out.
    const std::string shape = std::regex_replace(line, std::regex(R"(-?\d+(\.\d+)?)"), "#");
    // Release rows last as long as the release, and the slide lines come with the conditions.
    if (shape.find(" s  pipe ") == std::string::npos && !shape.starts_with("  car # slides") &&
        !shape.starts_with("    car "))
      r.report.push_back(std::regex_replace(shape, std::regex(" +"), " "));
  }
  return r;
}

TEST(TrainCheckProgram, BrakeTestOfTheDemoGoods) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const ToolRun run = train_check({root, "--brake", "40", "Demo_Goods"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(run.out).front(), "train: 5 cars, 128 t, 56 m (Demo_Goods)");
  const BrakeReport r = read_brake_report(run.out);
  EXPECT_EQ(r.start_speed, 40);
  // The speed at the emergency is printed with more digits than the start line. It may lie up to 1
  // km/h above the speed asked for, but not below it.
  EXPECT_GE(r.emergency_speed, 40.0);
  EXPECT_LE(r.emergency_speed, 41.0);
  // No faster than 180 kN and 900 kW can bring 128 t to 40 km/h (the time is rounded).
  const double v = 40 / 3.6, mass = 128000;
  // Two lower limits, of which the greater counts. With v at 11.1 m/s the force alone needs 11.1 *
  // 128000 / 180000 = 7.9 s, and the power alone needs 0.5 * 128000 * 123.5 / 900000 = 8.8 s.
  // Adding 0.5 allows for a printed time that was rounded down.
  EXPECT_GE(r.start_time + 0.5, std::max(v * mass / 180000, 0.5 * mass * v * v / 900000));
  // The way the train would run in the stopping time without slowing. An even deceleration covers
  // half of it, and brakes that build up slowly cover more. From 40 km/h in 20 s this is 222 m, so
  // the stop has to lie between 100 and 222 m.
  const double ran = r.emergency_speed / 3.6 * r.time;
  EXPECT_GE(r.distance, 0.45 * ran);
  EXPECT_LE(r.distance, 1.0 * ran);
  EXPECT_GE(r.first_brakes, 0);
  EXPECT_LE(r.first_brakes, r.last_brakes);
  ASSERT_FALSE(r.samples.empty());
  EXPECT_EQ(r.samples[0], std::make_pair(0.0, 40.0));
  // Samples stand 10 s apart and the speed must not rise again after the emergency. Equal
  // neighbours are allowed, since the speeds are whole numbers.
  for (size_t i = 1; i < r.samples.size(); ++i) {
    EXPECT_EQ(r.samples[i].first, 10.0 * double(i));
    EXPECT_LE(r.samples[i].second, r.samples[i - 1].second);
  }
  // Rows come every 10 s in the first minute and every 60 s after it. A release that ends early
  // prints fewer of them, so the rows are compared with the beginning of this list. The size check
  // has to come first, because `std::equal` is given no end for the second range.
  const std::vector<double> row_times = {0, 10, 20, 30, 40, 50, 60, 120, 180, 240, 300};
  ASSERT_FALSE(r.release_rows.empty());
  ASSERT_LE(r.release_rows.size(), row_times.size());
  EXPECT_TRUE(std::equal(r.release_rows.begin(), r.release_rows.end(), row_times.begin()));
  EXPECT_EQ(r.criteria,
            (std::vector<std::string>{"head pipe 4.8 atm", "middle pipe 4.5 atm", "tail pipe 4.5 atm",
                                      "tail pipe 4.9 atm", "head cylinder below 0.4 atm",
                                      "tail cylinder below 0.4 atm", "tail auxiliary 4.8 atm"}));

  // Options change the train, not the report; ice stops no shorter.
  for (std::vector<std::string> options :
       {std::vector<std::string>{"--rails", "ice"}, {"--limit-brakes"}, {"--realistic"}}) {
    // The options stand between the speed and the consist, as a user may write them, and must not
    // be taken for consist names.
    std::vector<std::string> args = {root, "--brake", "40"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("Demo_Goods");
    const ToolRun other = train_check(args);
    EXPECT_EQ(other.code, 0) << ::testing::PrintToString(options) << other.err;
    const BrakeReport o = read_brake_report(other.out);
    // Compares the layout of the two reports, with the numbers, the release rows and the slide
    // lines already left out.
    EXPECT_EQ(r.report, o.report) << ::testing::PrintToString(options) << "\n" << other.out;
    if (options[0] == "--rails") {
      EXPECT_GE(o.distance, r.distance);
    }
  }
}

TEST(TrainCheckProgram, BrakeTestTrainsAndErrors) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  // Two consists are joined into one train, named after the first. `Demo_Goods` alone is 5 cars
  // and 128 t, so `Demo_Light` brings the other 2 cars and 74 t.
  const ToolRun two = train_check({root, "--brake", "30", "Demo_Light", "Demo_Goods"});
  EXPECT_EQ(two.code, 0) << two.err;
  // The cars' 80 m and the slack of their six couplers, as the train stands on the track.
  EXPECT_EQ(lines_of(two.out).front(), "train: 7 cars, 202 t, 81 m (Demo_Light)");

  // With a speed of 0 there is no run-up and no braking distance, yet the report still has to be
  // printed. The name in lower case also shows that consists are found whatever their spelling.
  const ToolRun standing = train_check({root, "--brake", "0", "demo_goods"});
  EXPECT_EQ(standing.code, 0) << standing.err;
  EXPECT_TRUE(line_starting(standing.out, "start: ").starts_with("start: 0 km/h after 0 s;")) << standing.out;
  EXPECT_TRUE(line_starting(standing.out, "emergency at ").ends_with("stopped after 0 m in 0 s"))
      << standing.out;

  // A consist of one car of the same name under CONSISTS_RTS loses to the one under CONSISTS.
  const fs::path copy = demo_root().copy("brake");
  // If this one were taken, the first line would speak of a train of 1 car.
  write_consist(copy, "TRAINS/CONSISTS_RTS/Demo_Goods.con", {{"DemoLoco", "DemoLoco", true, 0}});
  write_consist(copy, "TRAINS/CONSISTS/Wagons.con", {{"DemoFlat", "DemoFlat", false, 0}});
  const ToolRun shadowed = train_check({copy.string(), "--brake", "20", "Demo_Goods"});
  EXPECT_EQ(shadowed.code, 0);
  EXPECT_EQ(lines_of(shadowed.out).front(), "train: 5 cars, 128 t, 56 m (Demo_Goods)");

  // Short trains: no couplers to report, and the head cylinder is the last car's.
  write_consist(copy, "TRAINS/CONSISTS/Loco.con", {{"DemoLoco", "DemoLoco", true, 0}});
  for (const char* consist : {"Loco", "Demo_Light"}) {
    const ToolRun r = train_check({copy.string(), "--brake", "30", consist});
    EXPECT_EQ(r.code, 0) << consist << r.err;
    // The pattern asks for a time, so a line that says "not within 900 s" does not pass.
    EXPECT_TRUE(std::regex_match(line_starting(r.out, "  head cylinder below 0.4 atm"),
                                 std::regex(R"(  head cylinder below 0.4 atm +after +[\d.]+ s)")))
        << consist << "\n"
        << r.out;
    // A single car has no coupler. The largest forces are then 0 and are given for coupler 0,
    // instead of the line being left out.
    if (std::string(consist) == "Loco") {
      EXPECT_TRUE(std::regex_match(
          line_starting(r.out, "  couplers: "),
          std::regex(
              R"(  couplers: the largest compression 0 kN \(coupler 0, [\d.]+ s\), tension 0 kN \(coupler 0, [\d.]+ s\))")))
          << r.out;
    }
  }

  // An engine that needs more than the 80 km of the track to reach its speed still reaches it.
  const fs::path loco = copy / "TRAINS" / "TRAINSET" / "DemoLoco";
  // 70 kN on 1000 t gives 0.07 m/s². To reach 400 km/h, or 111.1 m/s, takes about 1590 s and 88 km
  // at that pull. The power is set high enough not to be the limit: 70 kN at that speed needs
  // about 7.8 MW of the 90.
  std::string fast = test_support::read_file(loco / "DemoLoco.eng");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"Mass ( 60t )", "Mass ( 1000t )"},
                                 {"MaxPower ( 900kW )", "MaxPower ( 90000kW )"},
                                 {"MaxForce ( 180kN )", "MaxForce ( 70kN )"},
                                 {"MaxVelocity ( 80km/h )", "MaxVelocity ( 500km/h )"}}) {
    // The text must be found before it is replaced, because `replace` throws when it is given
    // `npos`. The loop works through exact strings, so no brackets need escaping here.
    ASSERT_NE(fast.find(from), std::string::npos) << from;
    fast.replace(fast.find(from), from.size(), to);
  }
  test_support::write_file(loco / "Fast.eng", fast);
  write_consist(copy, "TRAINS/CONSISTS/Fast.con", {{"DemoLoco", "Fast", true, 0}});
  const ToolRun far = train_check({copy.string(), "--brake", "400", "Fast"});
  EXPECT_EQ(far.code, 0) << far.out;
  std::smatch start;
  const std::string start_line = line_starting(far.out, "start: ");
  // The start line is kept in its own variable, since the match refers to its characters.
  ASSERT_TRUE(std::regex_match(start_line, start, std::regex(R"(start: 400 km/h after (\d+) s; .*)")))
      << far.out;
  // Half the final speed times the time is the way at an even acceleration. A pull that weakens
  // with speed covers more in the same time, so this stays a lower limit. It passes 80 km when the
  // time is over 1440 s.
  EXPECT_GT(0.5 * 400 / 3.6 * std::stod(start[1]), 80000);  // at least this far at an even pull

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The arguments follow `--brake 40`. An option at the end without its value is read as a consist
  // name, which is why the second case reports `--rails` as not found.
  const Case errors[] = {
      {{"Nope"}, "consist Nope not found\n"},
      {{"Demo_Goods", "--rails"}, "consist --rails not found\n"},
      {{"Wagons"}, "no engine to drive\n"},
  };
  for (const Case& c : errors) {
    std::vector<std::string> args = {copy.string(), "--brake", "40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = train_check(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(c.args);
    // The errors are found before the train line is printed, so standard output stays empty.
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
  }
}

// One row of the brake ratio table. `ratio_rows` fills the members by position, so their order
// must match the list there. `words` holds the two verdicts, as is and limited, with the padding
// still between them.
struct RatioRow {
  double tonnes, kn, per_weight, stop, limit;
  bool own_force;
  std::string shoes, words;
};

std::vector<std::pair<std::string, RatioRow>> ratio_rows(const std::string& out) {
  std::vector<std::pair<std::string, RatioRow>> rows;
  // Group 4 is the character right behind the force: a star marks a force of the engine's own, a
  // blank any other. The shoes may be empty. The header and the notes about unknown folders do not
  // fit the pattern and are passed over.
  static const std::regex row(
      R"((\S+) +([\d.]+) +([\d.]+)([* ]) +([\d.]+) (\S*) +([\d.]+) +([\d.]+)  (\S+ +\S+))");
  for (const std::string& line : lines_of(out)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    rows.push_back({m[1],
                    {std::stod(m[2]), std::stod(m[3]), std::stod(m[5]), std::stod(m[7]), std::stod(m[8]),
                     m[4] == "*", m[6], m[9]}});
  }
  return rows;
}

std::string adhesion_words(double value) {
  const double dry = 0.161 + 7.5 / 44, wet = 0.65 * dry;
  return std::string(value > dry ? "slides" : "holds") + "/" + (value > wet ? "slides" : "holds");
}

TEST(TrainCheckProgram, BrakeRatioTable) {
  ASSERT_TRUE(demo_root().ok());
  const std::string header =
      "engine                                  t     F kN    F/W shoes       stop  limit  as is: dry/wet  "
      "limited: dry/wet";
  const ToolRun demo = train_check({demo_root().root().string(), "--brake-ratio", "DemoLoco"});
  EXPECT_EQ(demo.code, 0);
  ASSERT_EQ(lines_of(demo.out).size(), 2u) << demo.out;
  EXPECT_EQ(lines_of(demo.out)[0], header);
  EXPECT_TRUE(lines_of(demo.out)[1].starts_with("DemoLoco/DemoLoco                    60.0    42.0 "));
  const auto demo_rows = ratio_rows(demo.out);
  ASSERT_EQ(demo_rows.size(), 1u);
  const RatioRow& loco = demo_rows[0].second;
  // The printed ratio counts 10 kN of weight to the tonne: 42 / (60 * 10) = 0.070.
  EXPECT_EQ(loco.per_weight, 0.070);
  EXPECT_EQ(loco.shoes, "cast_iron");
  EXPECT_FALSE(loco.own_force);
  const std::string words = adhesion_words(loco.stop) + " " + adhesion_words(loco.limit);
  // The verdicts are padded to fit the table's columns, so runs of blanks are reduced to one
  // before comparing.
  EXPECT_EQ(std::regex_replace(loco.words, std::regex(" +"), " "), words);

  const fs::path copy = demo_root().copy("ratio");
  const fs::path folder = copy / "TRAINS" / "TRAINSET" / "Ratio";
  fs::create_directories(folder);
  const std::string eng = test_support::read_file(copy / "TRAINS" / "TRAINSET" / "DemoLoco" / "DemoLoco.eng");
  // Writes an engine file that differs from the demo's in mass, in the pressure for full brake
  // force and in one optional extra line, which goes in right after the mass. What the two
  // patterns do not touch stays as in the demo.
  const auto variant = [&](const std::string& name, const std::string& mass, const std::string& psi,
                           const std::string& extra) {
    std::string text =
        std::regex_replace(eng, std::regex(R"(Mass \( 60t \))"), "Mass ( " + mass + " )" + extra);
    text = std::regex_replace(text, std::regex(R"(BrakeCylinderPressureForMaxBrakeBrakeForce \( 64 \))"),
                              "BrakeCylinderPressureForMaxBrakeBrakeForce ( " + psi + " )");
    test_support::write_file(folder / name, text);
  };
  // With a force of its own, 120 kN on 100 t gives an F/W of 120 / 1000 = 0.120, and the stop and
  // limit columns must be equal.
  variant("Heavy.eng", "100t", "64", "\r\n\tTarvBrakeForce ( 120kN )");
  // The pressures are made for 14.69 psi to the atm: 2 * 14.69 = 29.38 and 3.8 * 14.69 = 55.822.
  variant("Low.eng", "60t", "29.38", "");     // 2.0 atm: k 1.5
  variant("Full.ENG", "60t", "55.822", "");   // 3.8 atm: k 1
  variant("Other.eng", "80t", "55.822", "");  // 3.8 atm: k 1
  variant(".eng", "60t", "64", "");           // no stem: not an engine file
  variant("Not.eng.txt", "60t", "64", "");

  // A folder named twice is listed twice, and unknown folders between the good ones give a note
  // without changing the exit code or stopping the rest.
  const ToolRun r = train_check({copy.string(), "--brake-ratio", "Ratio", "Nope", "/abs", "Ratio"});
  EXPECT_EQ(r.code, 0);
  for (const char* name : {"Nope", "/abs"})
    EXPECT_NE(r.out.find(std::string("\nno TRAINSET folder ") + name +
                         ": give a folder of TRAINS/TRAINSET, by its name or as TRAINS/TRAINSET/<folder>\n"),
              std::string::npos)
        << r.out;
  // The folder as a path, in either spelling, gives the rows of its bare name.
  for (const char* path : {"TRAINS/TRAINSET/Ratio", "trains\\trainset\\Ratio\\"}) {
    const ToolRun by_path = train_check({copy.string(), "--brake-ratio", path});
    EXPECT_EQ(by_path.code, 0);
    // Four of the six files count as engines. `Full.ENG` is among them, so the case of the
    // extension does not matter.
    EXPECT_EQ(ratio_rows(by_path.out).size(), 4u) << path << "\n" << by_path.out;
  }
  const auto rows = ratio_rows(r.out);
  std::vector<std::string> names;
  for (const auto& [name, row] : rows) names.push_back(name);
  // Sorted because the order of the rows within the table is not what is tested here.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ratio/Full", "Ratio/Full", "Ratio/Heavy", "Ratio/Heavy",
                                             "Ratio/Low", "Ratio/Low", "Ratio/Other", "Ratio/Other"}));
  for (const auto& [name, row] : rows) {
    // The verdicts must agree with the numbers in the same row. The limited ones are checked
    // against the limit column.
    EXPECT_EQ(std::regex_replace(row.words, std::regex(" +"), " "),
              adhesion_words(row.stop) + " " + adhesion_words(row.limit))
        << name;
    if (name == "Ratio/Heavy") {
      EXPECT_TRUE(row.own_force);
      EXPECT_EQ(row.kn, 120.0);
      EXPECT_EQ(row.per_weight, 0.120);
      EXPECT_EQ(row.limit, row.stop);
    } else {
      EXPECT_FALSE(row.own_force) << name;
    }
  }
  // The force scale k: the same stop per F/W for 3.8 atm rows, and 1.5 times the friction
  // ratio's scale at 2.0 atm where 64 psi gives less.
  const auto find = [&](const std::string& name) {
    // Gives a copy of the first row with this name. The name must be in the table, since the
    // result is used at once. Each name stands there twice, and either row will do because both
    // come from one file.
    return std::find_if(rows.begin(), rows.end(), [&](const auto& entry) { return entry.first == name; })
        ->second;
  };
  const RatioRow full = find("Ratio/Full"), other = find("Ratio/Other"), low = find("Ratio/Low");
  const double r0_full = simulation::shoe_friction_ratio(1, 0, 1),
               r0_low = simulation::shoe_friction_ratio(1, 0, 1.5f);
  // The stop value divided by k and F/W gives back the friction ratio for that k. The 2 % leave
  // room for rounding in the printed columns: an F/W near 0.05 that is off by 0.0005 is already 1
  // % out.
  EXPECT_NEAR(full.stop / (1 * full.per_weight), r0_full, 0.02 * r0_full);
  EXPECT_NEAR(other.stop / (1 * other.per_weight), r0_full, 0.02 * r0_full);
  EXPECT_NEAR(low.stop / (1.5 * low.per_weight), r0_low, 0.02 * r0_low);
}

TEST(TrainCheckProgram, ChargeTest) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const ToolRun run = train_check({root, "--charge", "4", "DemoLoco/DemoLoco", "DemoBoxcar/DemoBoxcar"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  // The engine alone has 60 t and 12 m, as the run without wagons below shows. The other 80 t and
  // 40 m make 20 t and 10 m for each of the four wagons.
  EXPECT_EQ(lines.front(), "train: 5 cars (4 wagons), 140 t, 52 m; RTS air");
  ASSERT_EQ(lines[1], "from empty, the valve in II:");
  // Each phase: its rows, then a summary whose times agree with them.
  size_t phases = 0;
  std::vector<std::vector<double>> rows;
  // Rows are gathered until the summary line of their phase, checked against it and then cleared.
  // The braking line has to come between the two phases.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("  head pipe 4.5: ")) {
      ++phases;
      std::smatch m;
      ASSERT_TRUE(std::regex_match(
          line, m,
          std::regex(
              R"(  head pipe 4.5: (\d+) s; tail pipe 4.5: (\d+) s, 4.8: (\d+) s; tail aux 4.5: (\d+) s; released \(every cylinder < 0.4\): (\d+) s; MR at least [\d.]+)")))
          << line;
      const double head = std::stod(m[1]), tail = std::stod(m[2]), tail_full = std::stod(m[3]),
                   aux = std::stod(m[4]);
      // Air comes in at the head, so the tail cannot reach the same pressure earlier, nor a higher
      // one.
      EXPECT_LE(head, tail);
      EXPECT_LE(head, tail_full);
      // Rows at or after a mark's time show it reached, rows before not (times are rounded).
      struct Mark {
        double time;
        size_t column;  // of a row: t, head pipe, tail pipe, tail aux, most cylinder, MR
        double level;
      };
      // Ties each time in the summary to the column it speaks of. The columns follow the order in
      // which `numbers_in` finds them in a row, starting with the time at 0.
      const Mark marks[] = {{head, 1, 4.5}, {tail, 2, 4.5}, {tail_full, 2, 4.8}, {aux, 3, 4.5}};
      for (const std::vector<double>& row : rows) {
        for (const Mark& mark : marks) {
          // A printed 73 s stands for 72.5 to 73.5 s. The row at 90 s must then show at least
          // 4.495 and the row at 60 s less than 4.505; a row closer than half a second is not
          // judged. The 0.005 covers the rounding of the pressures.
          if (row[0] >= mark.time + 0.5) {
            EXPECT_GE(row[mark.column], mark.level - 0.005) << line << " at " << row[0];
          }
          if (row[0] < mark.time - 0.5) {
            EXPECT_LT(row[mark.column], mark.level + 0.005) << line << " at " << row[0];
          }
        }
      }
      // Rows come every 30 s, beginning at 30 s and not at 0.
      for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k][0], 30.0 * double(k + 1));
      // The next phase starts its time again, so its rows must not be mixed with these.
      rows.clear();
    } else if (std::regex_match(line, std::regex(R"(  +\d+ +[\d.]+ +[\d.]+ +[\d.]+ +[\d.]+ +[\d.]+)"))) {
      rows.push_back(numbers_in(line));
    } else if (line.starts_with("after 40 s of VI: ")) {
      // One phase must be finished by now. The first of the five numbers is the 40 from the line's
      // own words. The last has to be above 0.4, the level below which the summary counts the
      // cylinders as released.
      EXPECT_EQ(phases, 1u);
      const std::vector<double> values = numbers_in(line);
      ASSERT_EQ(values.size(), 5u) << line;
      EXPECT_GT(values[4], 0.4) << line;
      ASSERT_LT(i + 1, lines.size());
      EXPECT_EQ(lines[i + 1], "released after VI, the valve in II:");
    }
  }
  EXPECT_EQ(phases, 2u) << run.out;

  // A count of 0 is valid and leaves the engine alone, but the wagon's name still has to be given.
  // The option stands at the end and must not be taken for a piece of stock.
  const ToolRun realistic =
      train_check({root, "--charge", "0", "DemoLoco/DemoLoco", "DemoFlat/DemoFlat", "--realistic"});
  EXPECT_EQ(realistic.code, 0);
  EXPECT_EQ(lines_of(realistic.out).front(), "train: 1 cars (0 wagons), 60 t, 12 m; realistic air");

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // In the first case the option does not count as stock, which leaves one name where at least an
  // engine and a wagon are needed. The two bad counts lie on either side of the range from 0 to
  // 2000.
  const Case errors[] = {
      {{"4", "DemoLoco/DemoLoco", "--realistic"},
       "--charge <wagons> <folder/eng>[!] ... <folder/wag> [--realistic]\n"},
      {{"-3", "DemoLoco/DemoLoco", "DemoFlat/DemoFlat"}, "wagon count must be 0 to 2000\n"},
      {{"900000000", "DemoLoco/DemoLoco", "DemoFlat/DemoFlat"}, "wagon count must be 0 to 2000\n"},
      {{"2", "DemoLoco", "DemoFlat/DemoFlat"}, "DemoLoco: want FOLDER/FILE\n"},
      {{"2", "DemoFlat/Flat!", "DemoFlat/DemoFlat"}, "no engine to drive\n"},
  };
  // An engine file without its Engine block.
  const fs::path copy = demo_root().copy("charge");
  // A wagon file under an engine's extension loads without an error but has no engine in it. The
  // last case needs it, so it has to be there before the loop.
  fs::copy_file(copy / "TRAINS" / "TRAINSET" / "DemoFlat" / "DemoFlat.wag",
                copy / "TRAINS" / "TRAINSET" / "DemoFlat" / "Flat.eng");
  for (const Case& c : errors) {
    std::vector<std::string> args = {copy.string(), "--charge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = train_check(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
  }
  const ToolRun missing = train_check({root, "--charge", "1", "DemoLoco/Nope", "DemoFlat/DemoFlat"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(missing.err.starts_with("DemoLoco/Nope: ")) << missing.err;
}

// Describes one generated shape file. The name and the image go into Python source as they are, so
// a quote in them would end the literal, while an escape such as `\x1b` is turned into its
// character by Python.
struct FlagShape {
  std::string name;
  int parts;
  uint32_t flags;
  std::string image = "X.ace";  // the body of a Python string literal
};

// Shapes of boxes from the demo's generator with every prim state's flags set.
void write_flag_shapes(const fs::path& folder, const std::vector<FlagShape>& shapes) {
  // The script swaps the generator's `rec` for one that overwrites the first four bytes of each
  // `prim_state` payload with the flags, lowest byte first, and passes other records through.
  // `FLAGS` is looked up when `rec` runs, so setting it before a shape is written is enough. The
  // folders named in `shapes` must exist, since `open` does not create them.
  std::string script =
      "import sys, struct\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "from demo_gen import shape\n"
      "plain = shape.rec\n"
      "def rec(token, payload=b'', name=''):\n"
      "    if token == 'prim_state': payload = struct.pack('<I', FLAGS) + payload[4:]\n"
      "    return plain(token, payload, name)\n"
      "shape.rec = rec\n";
  for (const auto& [name, parts, flags, image] : shapes) {
    script += "FLAGS = " + std::to_string(flags) + "\n";
    // Each part is a box with its own prim state, so `parts` is also the number of prim states
    // that the survey has to count.
    script += "parts = [shape.Part('P%d' % i, (0.0, 0.0, 0.0), (1.0, 1.0, 1.0)) for i in range(" +
              std::to_string(parts) + ")]\n";
    script +=
        "open(sys.argv[2] + '/" + name + "', 'wb').write(shape.compressed_shape(parts, '" + image + "'))\n";
  }
  // Kept beside the shapes folder and not in it, so that the folder under test holds nothing but
  // shapes.
  const fs::path file = folder.parent_path() / "flag_shapes.py";
  test_support::write_file(file, script);
  // ASSERT can be used here because the function returns nothing. When it fails it leaves this
  // helper, not the test that called it.
  ASSERT_EQ(test_support::run("python3 " + test_support::quote(file) + " " +
                              test_support::quote(test_support::source_dir() + "/demo") + " " +
                              test_support::quote(folder)),
            0);
}

TEST(TrainCheckProgram, ShapeInspection) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const std::string loco = "TRAINS/TRAINSET/DemoLoco/DemoLoco.s";
  const ToolRun plain = train_check({root, "--shape", loco});
  EXPECT_EQ(plain.code, 0);
  const std::vector<std::string> lines = lines_of(plain.out);
  ASSERT_EQ(lines.size(), 2u) << plain.out;
  EXPECT_EQ(lines[0], "image 0: DemoLoco.ace");
  // The test reads the same shape through the library and takes the expected counts from there, so
  // a changed demo model needs no new numbers here.
  core::Vfs vfs;
  core::mount_installation(vfs, demo_root().root(), core::read_vfs_config(demo_root().root()));
  const formats::ShapeModel model =
      formats::parse_binary_shape(formats::load_shape_file(vfs, *core::VirtualPath::parse(loco)).body);
  ASSERT_FALSE(model.draws.empty());
  EXPECT_EQ(lines[1], "shape: " + std::to_string(model.matrices.size()) + " nodes, " +
                          std::to_string(model.draws.size()) + " draws");
  const size_t draws = model.draws.size();
  const ToolRun draw0 = train_check({root, "--shape", loco, "--draw-vertices", "0"});
  // One vertex line for each index of the draw, so a corner shared by several triangles is printed
  // more than once.
  EXPECT_EQ(count_prefix(draw0.out, "v "), model.draws[0].index_count);

  // One bounds line per draw of the first distance level, which agrees with its vertices.
  const ToolRun bounds = train_check({root, "--shape", loco, "--node-bounds", "*"});
  const size_t level0 = count_prefix(bounds.out, "draw ");
  EXPECT_GT(level0, 0u);
  EXPECT_LT(level0, draws);  // the file has more than one distance level
  for (const std::string& line : lines_of(bounds.out)) {
    if (!line.starts_with("draw ")) continue;
    // The number between "draw " and the next blank: "draw 12 MAIN" gives "12". It goes back to
    // the tool to fetch that draw's vertices.
    const std::string d = line.substr(5, line.find(' ', 5) - 5);
    const ToolRun vertices = train_check({root, "--shape", loco, "--draw-vertices", d});
    // The limits start far beyond any size of a model, so the first vertex sets both.
    std::vector<double> lo(3, 1e9), hi(3, -1e9);
    size_t count = 0;
    for (const std::string& v : lines_of(vertices.out)) {
      if (!v.starts_with("v ")) continue;
      ++count;
      const std::vector<double> p = numbers_in(v);
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    EXPECT_GT(count, 0u);
    EXPECT_EQ(count % 3, 0u);  // every index of the triangles
    // Cut off from here, because the draw number and digits in the node's name would otherwise be
    // read as coordinates. What follows are pairs of lowest and highest for x, y and z, so axis
    // `a` stands at `2 * a` and `2 * a + 1`.
    const size_t x = line.find(": x ");
    ASSERT_NE(x, std::string::npos);
    const std::vector<double> box = numbers_in(line.substr(x));
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(box[2 * a], lo[a], 0.001) << line;
      EXPECT_NEAR(box[2 * a + 1], hi[a], 0.001) << line;
    }
  }

  const ToolRun images = train_check({root, "--shape", loco, "--image-nodes"});
  EXPECT_TRUE(line_starting(images.out, "image 0 nodes:")
                  .starts_with("image 0 nodes: CAB (0:TexDiff) MAIN (0:TexDiff) "))
      << images.out;

  // The sections keep their order; option words are exact.
  const ToolRun a =
      train_check({root, "--shape", loco, "--image-nodes", "--node-bounds", "main", "--draw-vertices", "0"});
  // The same three options in the opposite order and with the node's name in capitals. Identical
  // output shows that neither makes a difference.
  const ToolRun b =
      train_check({root, "--shape", loco, "--draw-vertices", "0", "--node-bounds", "MAIN", "--image-nodes"});
  EXPECT_EQ(a.out, b.out);
  const std::vector<std::string> order = lines_of(a.out);
  // Gives the index of the first line with the prefix, or the number of lines when there is none.
  const auto first = [&](const std::string& prefix) {
    return std::find_if(order.begin(), order.end(),
                        [&](const std::string& l) { return l.starts_with(prefix); }) -
           order.begin();
  };
  EXPECT_LT(first("v "), first("draw 0 MAIN "));
  EXPECT_LT(first("draw 0 MAIN "), first("image 0 nodes:"));
  EXPECT_EQ(count_prefix(a.out, "draw "), 1u);
  // The option in other capitals is not recognised and is passed over, so the output is the plain
  // one. The node's name above may be written either way.
  EXPECT_EQ(train_check({root, "--shape", loco, "--Node-Bounds", "*"}).out, plain.out);

  const ToolRun slash = train_check({root, "--shape", "/" + loco});
  EXPECT_EQ(slash.code, 2);
  EXPECT_EQ(slash.err, "--shape <virtual path of a .s>\n");
  const ToolRun missing = train_check({root, "--shape", "TRAINS/Nope.s"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(missing.err.starts_with("shape: ")) << missing.err;

  // An image name cannot drive the terminal.
  const fs::path copy = demo_root().copy("shape");
  // C++ turns the doubled backslash into a single one, and Python then makes the escape character
  // of it, so the shape file holds the real control character. The tool has to print it as the
  // four visible characters `\x1B`.
  write_flag_shapes(copy / "ROUTES" / "Demo" / "SHAPES", {{"Escape.s", 1, 0, "Red\\x1b[31m.ace"}});
  const ToolRun escape = train_check({copy.string(), "--shape", "ROUTES/Demo/SHAPES/Escape.s"});
  EXPECT_EQ(escape.code, 0);
  EXPECT_EQ(escape.out, "image 0: Red\\x1B[31m.ace\nshape: 1 nodes, 1 draws\n");
}

TEST(TrainCheckProgram, PrimitiveFlagsSurvey) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const ToolRun demo = train_check({root, "--prim-flags", "ROUTES/Demo/SHAPES"});
  EXPECT_EQ(demo.code, 0);
  size_t prim_states = 0;
  {
    // Counts the prim states of the demo's shapes through the library, as the number the tool has
    // to arrive at.
    core::Vfs vfs;
    core::mount_installation(vfs, demo_root().root(), core::read_vfs_config(demo_root().root()));
    for (const core::VfsListEntry& e : vfs.list(*core::VirtualPath::parse("ROUTES/Demo/SHAPES")))
      if (e.path.extension() == ".s")
        prim_states +=
            formats::parse_binary_shape(formats::load_shape_file(vfs, e.path).body).prim_states.size();
  }
  EXPECT_EQ(demo.out, "8 shapes\nflags 00000000: " + std::to_string(prim_states) + " prim_states\n");
  // No third line means that no prim state in the demo has other flags than 0.
  EXPECT_EQ(lines_of(demo.out).size(), 2u) << demo.out;

  const fs::path copy = demo_root().copy("flags");
  const fs::path folder = copy / "ROUTES" / "Flags" / "SHAPES";
  // The deeper folder has to be there before the script runs, because one of the shapes is written
  // into it.
  fs::create_directories(folder / "Deeper");
  // Fourteen files, of which 12 are to be counted: the one in the deeper folder is not looked at,
  // and the cut one cannot be read. Flags 0x20 are left in `Capital.S` and the nine `Twenty`
  // files, which makes 10 shapes with one prim state each.
  std::vector<FlagShape> shapes = {{"Three.s", 3, 0x10}, {"Capital.S", 1, 0x20}};
  for (int i = 0; i < 9; ++i) shapes.push_back({"Twenty" + std::to_string(i) + ".s", 1, 0x20});
  shapes.push_back({"Deeper/Below.s", 1, 0x20});
  shapes.push_back({"Cut.s", 1, 0x20});
  shapes.push_back({"Plain.s", 2, 0});
  write_flag_shapes(folder, shapes);
  // Written whole by the generator and then cut to 20 bytes, so the file begins as a shape but
  // does not contain one.
  const std::string whole = test_support::read_file(folder / "Cut.s");
  test_support::write_file(folder / "Cut.s", whole.substr(0, 20));

  const ToolRun r = train_check({copy.string(), "--prim-flags", "ROUTES/Flags/SHAPES"});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "12 shapes");
  // Flags of 0 are the ordinary case and get a count without file names. Other flags name the
  // shapes that have them.
  EXPECT_EQ(lines[1], "flags 00000000: 2 prim_states");
  EXPECT_EQ(lines[2], "flags 00000010: 3 prim_states in 1 shapes: Three.s");
  EXPECT_TRUE(lines[3].starts_with("flags 00000020: 10 prim_states in 10 shapes: ")) << lines[3];
  // Skips the 7 characters of "shapes:" and counts the words behind it. Ten shapes have these
  // flags, but the list stops at 8 names.
  std::istringstream names(lines[3].substr(lines[3].find("shapes:") + 7));
  size_t listed = 0;
  for (std::string name; names >> name;) ++listed;
  EXPECT_EQ(listed, 8u);

  // A folder that does not exist counts as one without shapes. A path with a leading slash is no
  // virtual path and gives the usage with code 2.
  EXPECT_EQ(train_check({copy.string(), "--prim-flags", "NOWHERE"}).out, "0 shapes\n");
  const ToolRun bad = train_check({copy.string(), "--prim-flags", "/ROUTES/Flags/SHAPES"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "--prim-flags <virtual folder>\n");
}

}  // namespace
}  // namespace tarvelo::tools
