#pragma once
// Texts that come from a game server and are printed or become a path: blanked control
// characters, and the one folder name a route may be.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// Control characters (C0, DEL and C1) become blanks, so that no server text can end a line and
// start a "status: " line of its own in the log that the menu reads.
std::string printable_server_text(std::string_view text);

// One folder name below ROUTES: not empty, not "." or "..", no '/', '\\', ':' or control
// character.
bool is_route_folder_name(std::string_view name);

}  // namespace tarvelo::viewer
