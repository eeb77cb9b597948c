#pragma once
// The dispatcher's console: one line in, one reply text out.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::server {

class GameServer;
struct ServerRoute;

// Blanks separate words; double quotes keep blanks and join pieces.
std::vector<std::string> split_console_words(std::string_view line);
std::string format_time_of_day(double seconds);
std::string run_console_line(GameServer& game, ServerRoute& route, std::string_view line, bool& quit);
// A remote console may not stop the server.
std::string run_remote_console_line(GameServer& game, ServerRoute& route, std::string_view line);

}  // namespace tarvelo::server
