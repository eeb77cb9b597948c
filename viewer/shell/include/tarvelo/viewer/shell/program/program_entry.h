#pragma once
// What the simulator's main does after the crash handler is in place: the banner, then the texture
// upload check, the window modes or nothing, chosen by the arguments.

#include <string>
#include <vector>

#include "tarvelo/viewer/shell/program/viewer_launcher.h"

namespace tarvelo::viewer {

// The arguments after the program name, as UTF-8 (the bytes of argv, the narrow form here).
std::vector<std::string> program_arguments(int argc, char** argv);

// The process exit code; the window modes make their scenes with `makers`.
int run_program(const std::vector<std::string>& arguments, const SceneMakers& makers);

}  // namespace tarvelo::viewer
