#pragma once
// The menu program: a release command, the printed command lines, or the menu's window.

namespace tarvelo::game {

// The exit code.
int run_menu(int argc, char** argv);

}  // namespace tarvelo::game
