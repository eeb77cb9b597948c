/*
 * Takes a viewer command line through parsing, stored settings and the search for the route's or
 * shape's files, and gives back the process's exit code. The parser can end the run with its own
 * code, and that is checked before any settings are loaded.
 */
#include "tarvelo/viewer/viewer_launcher.h"

#include <cstdio>
#include <string>

#include "tarvelo/viewer/content_paths.h"
#include "tarvelo/viewer/viewer_command_line.h"

namespace tarvelo::viewer {

int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options) {
  ParsedCommandLine parsed = parse_viewer_command_line(mode, target, options);
  if (parsed.exit_code) return *parsed.exit_code;
  apply_start_settings(parsed, load_settings());
  if (parsed.mode != "--route" && parsed.mode != "--shape") return 0;

  LaunchOptions& launch = parsed.launch;
  const std::optional<DebugView>& view = parsed.window.initial_view;
  // A root given in the launch options wins; the view's own root only fills the gap, and an empty
  // one is ignored. This has to be settled before the paths are resolved against it.
  if (!launch.root && view && !view->root.empty()) launch.root = std::filesystem::path(view->root);

  const std::optional<ContentPaths> content = resolve_content_paths(
      parsed.target, launch.root, parsed.mode == "--route" ? "ROUTES" : "GLOBAL/SHAPES");
  if (!content) {
    std::fprintf(stderr, "Cannot locate %s (give an existing path, or --root with a route name).\n",
                 parsed.target.c_str());
    return 2;
  }
  // The content file system, the scene and the window loop are not part of this build yet.
  std::fprintf(stderr, "Located %s in %s, but this build cannot open a window yet.\n",
               content->target.text.c_str(), content->root.c_str());
  return 2;
}

}  // namespace tarvelo::viewer
