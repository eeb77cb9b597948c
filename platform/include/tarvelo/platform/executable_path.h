#pragma once
// Where the running program lies, from /proc/self/exe.

#include <filesystem>

namespace tarvelo::platform {

// The program's own file, symbolic links resolved; empty when the system does not say.
std::filesystem::path executable_path();

}  // namespace tarvelo::platform
