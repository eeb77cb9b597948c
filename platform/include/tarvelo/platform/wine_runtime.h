#pragma once
// What the 32-bit DLL host needs of Wine: the wine program, the prefix of the user's cache folder
// where it runs ($XDG_CACHE_HOME/tarvelo/wine, a 32-bit one; WINEPREFIX when set), made once with
// wineboot and kept, and a wineserver that stays while hosts come and go.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::platform {

// How long the wineserver stays after the last Wine process of the prefix has ended.
inline constexpr int WINE_SERVER_LINGER_SECONDS = 120;

// The wine program on PATH; empty when Wine is not installed.
std::filesystem::path wine_program();
// WINEPREFIX when set, else $XDG_CACHE_HOME/tarvelo/wine, else ~/.cache/tarvelo/wine; empty when
// none is known.
std::filesystem::path wine_prefix_folder();
// The folder that Wine programs of the prefix take as TMPDIR, where its server keeps its socket:
// the same whatever the caller's TMPDIR, so that one server serves the prefix.
std::filesystem::path wine_server_folder(const std::filesystem::path& prefix);
// The environment of the process with the host's Wine settings: the prefix, 32-bit, no debug
// output, and no debugger (a crash the host does not catch is then one line on standard error).
std::vector<std::string> wine_environment(const std::filesystem::path& prefix);
// Whether the prefix has been made (a first start then takes seconds).
bool wine_prefix_made(const std::filesystem::path& prefix);
// Makes the prefix when it is not made yet (one process at a time; `progress` hears one line
// before the seconds that takes) and starts the lasting wineserver. False with the reason.
bool prepare_wine_prefix(const std::filesystem::path& prefix,
                         const std::function<void(const std::string&)>& progress, std::string* error);

}  // namespace tarvelo::platform
