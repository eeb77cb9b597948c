#pragma once
// The checker run as a program on demo copies whose engine drives through the tests' own DLL.
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools::testing {

namespace fs = std::filesystem;

inline demo::ScratchDemoRoot& dll_demo() {
  static demo::ScratchDemoRoot root("train-check-dll");
  return root;
}

struct CheckRun {
  int code = -1;
  std::string out;
  std::string err;
};

// `env` is put before the command ("NAME=value ..."); the cache folder is the test's own.
inline CheckRun run_check(const std::vector<std::string>& args, const std::string& env = {}) {
  const fs::path folder = dll_demo().folder();
  std::string command = "XDG_CACHE_HOME=" + test_support::quote((folder / "cache").string()) + " " + env +
                        " " + test_support::quote(test_support::built(TARVELO_TRAIN_CHECK_EXE));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  const fs::path err = folder / "stderr.txt";
  const auto o = test_support::output(command + " 2>" + test_support::quote(err) + " </dev/null");
  return {o.code, o.out, test_support::read_file(err)};
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline const char kSmallCab[] =
    "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\nshape ( Small.s\r\n\tESD_Interior (\r\n\t\tSwitches ( 7\r\n"
    "\t\t\tSwitch ( ID ( 0 ) Name ( THROTTLE ) States ( 3 0 ) AnimTime ( 0.05 ) )\r\n"
    "\t\t\tSwitch ( ID ( 1 ) Name ( S1 ) States ( 3 0 ) )\r\n"
    "\t\t\tSwitch ( ID ( 2 ) Name ( S2 ) States ( 3 0 ) )\r\n"
    "\t\t\tSwitch ( ID ( 3 ) Name ( S3 ) States ( 3 0 ) )\r\n"
    "\t\t\tSwitch ( ID ( 4 ) Name ( S4 ) States ( 3 0 ) )\r\n"
    "\t\t\tSwitch ( ID ( 5 ) Name ( S5 ) States ( 3 0 ) )\r\n"
    "\t\t\tSwitch ( ID ( 6 ) Name ( BLOCKED ) States ( 3 0 ) )\r\n"
    "\t\t)\r\n\t)\r\n)\r\n";

// A demo copy whose DemoLoco loads drive.dll (the i386 stand-in, or with `windows` the same DLL
// built as a 32-bit Windows DLL); its DLL's cab is a small one of seven switches, or with `own_cab`
// the demo's own 3D cab.
inline fs::path drive_copy(const std::string& name, bool own_cab = false, bool windows = false) {
  const fs::path copy = dll_demo().copy(name);
  const fs::path loco = copy / "TRAINS" / "TRAINSET" / "DemoLoco";
  const fs::path stand_in = test_support::built(TARVELO_DRIVE_DLL);
  fs::copy_file(windows ? stand_in.parent_path() / "pe" / "drive.dll" : stand_in, loco / "drive.dll");
  std::string extension =
      "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nEngExtended (\r\n\tLibraryModule ( drive.dll )\r\n";
  if (!own_cab) {
    extension += "\tCabin ( DLLCAB\\Small.s 0 )\r\n";
    fs::create_directories(loco / "DLLCAB");
    test_support::write_file(loco / "DLLCAB" / "Small.sd", kSmallCab);
  }
  test_support::write_file(loco / "DemoLoco.rtseng", extension + ")\r\n");
  return copy;
}

inline std::string write_script(const std::string& name, const std::string& text) {
  const fs::path path = dll_demo().folder() / name;
  test_support::write_file(path, text);
  return path.string();
}

}  // namespace tarvelo::tools::testing
