#pragma once
// The demo root that the probe's tests copy and change: its engine naming drive.dll and a cab
// with seven switches.
#include <filesystem>
#include <string>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"

namespace tarvelo::tools::testing {

inline const demo::ScratchDemoRoot& demo() {
  static const demo::ScratchDemoRoot root("dll_probe_tests");
  return root;
}

inline constexpr const char* kLoco = "TRAINS/TRAINSET/DemoLoco";

// Seven switches: a throttle at 0, a slow lever at 6.
inline constexpr const char* kCab =
    "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( DemoCab.s ESD_Interior ( Switches ( 7\n"
    " Switch ( ID ( 0 ) Name ( Throttle ) States ( 10 0 ) )\n"
    " Switch ( ID ( 1 ) Name ( Reverser ) States ( 3 1 ) )\n"
    " Switch ( ID ( 2 ) Name ( Horn ) )\n Switch ( ID ( 3 ) Name ( Bell ) )\n"
    " Switch ( ID ( 4 ) Name ( Locked ) )\n Switch ( ID ( 5 ) Name ( Lights ) )\n"
    " Switch ( ID ( 6 ) Name ( Lever ) States ( 3 0 ) AnimTime ( 2 ) )\n) ) )\n";

// A copy of the demo root whose engine names drive.dll and the cab above.
inline std::filesystem::path root_with_dll_cab(const std::string& name) {
  const std::filesystem::path root = demo().copy(name);
  test_support::write_file(root / kLoco / "DemoLoco.rtseng",
                           "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLibraryModule ( drive.dll )\n"
                           "\tCabin ( DemoCab.s )\n)\n");
  test_support::write_file(root / kLoco / "DemoCab.sd", kCab);
  return root;
}

}  // namespace tarvelo::tools::testing
