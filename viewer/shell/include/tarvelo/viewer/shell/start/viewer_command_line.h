#pragma once
// The simulator's options turned into the window options and the launch options: the saved-view
// pass, the option table and the values the settings give when the options leave them open.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/start/launch_options.h"
#include "tarvelo/viewer/shell/window/window_options.h"

namespace tarvelo::viewer {

struct ParsedCommandLine {
  WindowOptions window;
  LaunchOptions launch;
  std::string mode;    // "--view" replaced by the mode a saved view names
  std::string target;  // likewise its content
  // Set when the command line ends the start-up: 2 after a line on standard error.
  std::optional<int> exit_code;
};

// Reads the "volume" setting and the saved views named by "--view" (their lines go to standard
// output, failures to standard error), then walks the option table.
ParsedCommandLine parse_viewer_command_line(std::string_view mode, std::string_view target,
                                            const std::vector<std::string_view>& options);

// The parse with the settings and the views folder given instead of those of the settings folder.
ParsedCommandLine parse_viewer_command_line_with(std::string_view mode, std::string_view target,
                                                 const std::vector<std::string_view>& options,
                                                 const SettingsMap& settings,
                                                 const std::filesystem::path& views_folder);

// "fps_limit" and "window_mode" from the settings where the options gave none.
void apply_start_settings(ParsedCommandLine& parsed, const SettingsMap& settings);

}  // namespace tarvelo::viewer
