#pragma once
// Starting desktop helpers without a shell: the arguments go to the program as they are.
#include <string>
#include <vector>

namespace tarvelo::platform {

// Asks the desktop to open a file with its default application (xdg-open, found on PATH) and does not
// wait for it. False when the helper could not be started.
bool open_with_shell(const std::string& path);

// Runs a program found on PATH with its output discarded and waits for it; its exit status, or -1
// when it could not be started.
int run_quietly(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tarvelo::platform
