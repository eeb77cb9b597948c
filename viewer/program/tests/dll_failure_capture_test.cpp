// Locomotive DLLs that fail while the demo's goods train runs on them, in capture runs under Xvfb:
// a write through a null pointer, an endless loop and an escaping C++ exception in _Run after
// 3 s. The train is braked, its speed falls, and the player is told once which DLL failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_dll_failure_display_tests");
  return root;
}

// A copy of the demo whose engine names `dll`, the Windows build of the train library's drive DLL.
fs::path with_dll(const std::string& dll) {
  const fs::path copy = demo().copy(dll);
  const fs::path folder = copy / "TRAINS/TRAINSET/DemoLoco";
  const fs::path built = fs::path(tarvelo::test_support::built(TARVELO_DRIVE_DLL)).parent_path() / "pe" / dll;
  fs::copy_file(built, folder / dll);
  tarvelo::test_support::write_file(
      folder / "DemoLoco.rtseng",
      "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLibraryModule ( " + dll + " )\n)\n");
  return copy;
}

// The brake log's rows: seconds from its start, speed in km/h and the highest brake cylinder.
struct Row {
  double t = 0, speed = 0, cylinder = 0;
};

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ';');) out.push_back(cell);
  return out;
}

std::vector<Row> brake_log_rows(const fs::path& folder) {
  std::vector<Row> rows;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!e.path().string().ends_with("_trainlog_tarvelo.csv")) continue;
    std::ifstream in(e.path());
    int t = -1, speed = -1, cylinder = -1;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::vector<std::string> c = cells(line);
      const auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < c.size(); ++i)
          if (c[i] == name || c[i] == "\xEF\xBB\xBF" + name) return static_cast<int>(i);
        return -1;
      };
      if (column("с_начала") >= 0) {
        t = column("с_начала");
        speed = column("скорость_кмч");
        cylinder = column("ТЦ_макс");
        continue;
      }
      const int most = std::max({t, speed, cylinder});
      if (t < 0 || speed < 0 || cylinder < 0 || static_cast<int>(c.size()) <= most) continue;
      rows.push_back({std::stod(c[t]), std::stod(c[speed]), std::stod(c[cylinder])});
    }
  }
  return rows;
}

TEST(DllFailureCapture, ADllThatFailsInRunLeavesABrakedTrainAndSaysWhichDllFailed) {
  ASSERT_TRUE(demo().ok());
  // The message in the player's language: Russian, the start value, and English.
  const struct {
    const char* kind;
    const char* dll;
    bool english;
    const char* said;  // the on-screen message
  } cases[] = {
      {"write", "drive.dll", false,
       "DLL локомотива вагона 1 отключена: drive.dll: Run crashed \\(0xC0000005[^\n]*Поезд заторможен\\."},
      {"loop", "drive.dll", true,
       "The locomotive DLLs stopped: [^\n]*drive.dll._Run did not return[^\n]*The train is braked\\."},
      {"throw", "drive_cxx.dll", true,
       "The locomotive DLLs stopped: [^\n]*while calling drive_cxx.dll._Run[^\n]*The train is braked\\."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path root = with_dll(c.dll);
    const tarvelo::test_support::TempDir home("tarvelo-dll-failure");
    fs::create_directories(home / "data/Tarvelo");
    std::ofstream(home / "data/Tarvelo/viewer_state.ini")
        << (c.english ? "language=en\n" : "") << "cloud_shadows=0\n";
    const fs::path runs = home / "runs.log";
    ChildSetup setup;
    setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
    setup.environment.push_back({"HOME", (home / "home").string()});
    setup.environment.push_back({"TARVELO_DRIVE_DLL_LOG", runs.string()});
    setup.environment.push_back({"TARVELO_DRIVE_DLL_FAIL", std::string(c.kind) + " 3"});
    setup.directory = home.path();
    const ChildResult r =
        run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                  small_picture({"--window", "--route", (root / "ROUTES/Demo").string(), "--consist",
                                 "Demo_Goods", "--path", "Demo_Main", "--spawn", "car", "--no-sound",
                                 "--capture", "c.ppm", "--capture-at", "22", "--capture-tape"}),
                  setup);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string all = r.out + r.err;

    // The speed the DLL saw at its last step, when it failed.
    double at_fault = -1;
    {
      std::ifstream log(runs);
      const std::regex run("run step 0\\.050 switch [0-9]+ speed ([0-9.]+)");
      for (std::string line; std::getline(log, line);)
        if (std::smatch m; std::regex_match(line, m, run)) at_fault = std::stod(m[1]) * 3.6;
    }
    ASSERT_GT(at_fault, 0.5) << "the DLL did not drive the train first\n" << all;

    const std::vector<Row> rows = brake_log_rows(home / "data/Tarvelo/RTS_TAPES");
    ASSERT_GE(rows.size(), 10u) << all;
    double top = 0;
    for (const Row& row : rows) top = std::max(top, row.speed);
    EXPECT_LE(top, at_fault + 5.0);
    const Row& last = rows.back();
    const Row& before = rows[rows.size() - 2];
    EXPECT_LT(last.speed, at_fault) << all;
    EXPECT_LE(last.speed, before.speed);
    EXPECT_GT(last.cylinder, 0.0) << all;

    // Said once, on the screen and in the capture's report, naming the DLL.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("screen message: " + std::string(c.said) + "\n"))) << all;
    const std::regex told("locomotive DLLs: The locomotive DLL[^\n]*The train is braked\\.\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), told), std::sregex_iterator()),
              1)
        << r.err;
  }
}

}  // namespace

// A machine's first DLL start makes the Wine prefix: the player reads why the DLLs wait, and they
// start once it is made. A server that another TMPDIR started on that prefix changes nothing.
TEST(DllFailureCapture, TheFirstStartSaysItPreparesTheDllsAndAServerOfAnotherTmpdirDoesNotMatter) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = with_dll("drive.dll");
  const tarvelo::test_support::TempDir home("tarvelo-dll-first");
  fs::create_directories(home / "data/Tarvelo");
  std::ofstream(home / "data/Tarvelo/viewer_state.ini") << "language=en\ncloud_shadows=0\n";
  const fs::path prefix = home / "wine";
  const auto run = [&](const fs::path& tmp) {
    fs::create_directories(tmp);
    ChildSetup setup;
    setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
    setup.environment.push_back({"HOME", (home / "home").string()});
    setup.environment.push_back({"WINEPREFIX", prefix.string()});
    setup.environment.push_back({"TMPDIR", tmp.string()});
    setup.directory = home.path();
    return run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                     small_picture({"--window", "--route", (root / "ROUTES/Demo").string(), "--consist",
                                    "Demo_Goods", "--path", "Demo_Main", "--spawn", "car", "--no-sound",
                                    "--capture", "c.ppm", "--capture-at", "16"}),
                     setup);
  };
  const std::regex initialised("; dll host trains 1 \\([0-9]+ cars 1/1 DLLs bound\\)");
  const ChildResult first = run(home / "tmp-a");
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("screen message: Preparing Windows DLL support (once, a few seconds)\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.err.find("locomotive DLLs: running, the player is in car 1\n"), std::string::npos)
      << first.err;
  EXPECT_TRUE(std::regex_search(first.out, initialised)) << first.out << first.err;

  // A server of the prefix that a caller with another TMPDIR left running.
  const std::string foreign =
      "WINEPREFIX=" + tarvelo::test_support::quote(prefix.string()) +
      " WINEARCH=win32 WINEDEBUG=-all TMPDIR=" + tarvelo::test_support::quote((home / "tmp-b").string()) +
      " ";
  fs::create_directories(home / "tmp-b");
  ASSERT_EQ(tarvelo::test_support::run(foreign + "wineserver -p20 && " + foreign + "wine cmd.exe /c exit"),
            0);
  const ChildResult second = run(home / "tmp-c");
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(second.out.find("Preparing Windows DLL support"), std::string::npos) << second.out;
  EXPECT_TRUE(std::regex_search(second.out, initialised)) << second.out << second.err;
  tarvelo::test_support::run(foreign + "wineserver -k");
}
