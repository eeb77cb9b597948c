#pragma once
// The simulator's start between the parsed command line and the scene: the network login, the
// content located and mounted, the network join or a saved snapshot, the activity. The simulator
// and the network test hook both run it, so they print the same lines and end the same way.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/net/rts_connection.h"
#include "tarvelo/viewer/shell/start/content_paths.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/shell/start/start_failure.h"
#include "tarvelo/viewer/shell/start/viewer_command_line.h"

namespace tarvelo::viewer {

struct PreparedStart {
  std::optional<int> exit_code;  // set when the start ends before the window
  ScreenText said;               // with it, when the player is to read why in the window
  SceneSetup setup;
  ContentPaths content;
  bool network_game = false;  // "status: playing" is due once the scene has the world
  // A network game whose join the window runs: the logged-in connection and the server's route.
  std::shared_ptr<net::RtsConnection> connection;
  std::string route;
};

// 2 for a mode other than "--route" and "--shape", for a root or route that is not there, for
// content, a snapshot file or an activity that cannot be had, or a server route that is not in the
// content; 9 for a failed login or join.
// With `join_in_window` a network game stops before the join and leaves it to the caller's
// window, which ends the start with finish_network_start.
PreparedStart prepare_viewer_start(ParsedCommandLine& parsed, bool join_in_window = false);
// The joined world saved ("last_server_snapshot.bin", "--mp-save-snapshot"), read into the
// setup, and the connection handed to it.
void finish_network_start(PreparedStart& start, ParsedCommandLine& parsed, std::vector<std::uint8_t> world);

// Writes the bytes to a temporary file beside `path` and renames it over `path`: a reader never
// sees half a snapshot. The error text, empty on success.
std::string save_snapshot_file(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path);

}  // namespace tarvelo::viewer
