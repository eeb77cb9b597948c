#pragma once
// Content for the tests of the locomotive-DLL bridge and its users: the demo engine naming
// drive.dll and the cab DemoCab.s, whose seven switches cover the kinds the cab keys and the mouse
// handle: a throttle with two keys, a spring horn, a single-key wiper, a removable key, a switch
// that cannot move, one with a reach point, and a slow lever that the test DLL refuses.
#include <filesystem>

#include "tarvelo/test_support/files.h"

namespace tarvelo::demo {

inline constexpr const char* kDllLoco = "TRAINS/TRAINSET/DemoLoco";

inline constexpr const char* kDllCab =
    "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( DemoCab.s ESD_Interior ( Switches ( 7\n"
    " Switch ( ID ( 0 ) Name ( Throttle ) States ( 4 0 ) Flags ( ControllerX ) AssignKey ( A Z ) )\n"
    " Switch ( ID ( 1 ) Name ( Horn ) Flags ( NonFixed ) AssignKey ( Space ) )\n"
    " Switch ( ID ( 2 ) Name ( Wipers ) States ( 3 0 ) AssignKey ( Shift+Ctrl+W ) )\n"
    " Switch ( ID ( 3 ) Name ( Key ) States ( 3 0 ) FixedState ( 1 ) Flags ( Key ) AssignKey ( Shift+R R ) "
    ")\n"
    " Switch ( ID ( 4 ) Name ( Blocked ) Flags ( Disabled ) AssignKey ( B ) )\n"
    " Switch ( ID ( 5 ) Name ( Far ) Position ( 0 2 1 ) Radius ( 0.3 ) Flags ( CheckDistanceOnPress )"
    " AssignKey ( G ) )\n"
    " Switch ( ID ( 6 ) Name ( Refused ) States ( 3 0 ) AnimTime ( 2 ) AssignKey ( K ) )\n) ) )\n";

// Makes the engine of the copied demo root at `root` name drive.dll and the cab above.
inline void write_dll_cab(const std::filesystem::path& root) {
  test_support::write_file(root / kDllLoco / "DemoLoco.rtseng",
                           "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLibraryModule ( drive.dll )\n"
                           "\tCabin ( DemoCab.s )\n)\n");
  test_support::write_file(root / kDllLoco / "DemoCab.sd", kDllCab);
}

}  // namespace tarvelo::demo
